// Libraries loaded at their first use instead of linked into every program: opened by soname,
// their functions looked up by name into a table of pointers that the caller keeps.
#pragma once

namespace kx::platform {

// The library, or null (said on standard error with the loader's reason) when it cannot be had.
void* openSharedLibrary(const char* soname);
// Gives a library back (one whose functions turned out incomplete).
void closeSharedLibrary(void* lib);
// The symbol `name` of lib, or null.
void* findSymbol(void* lib, const char* name);
// Says on standard error that `library` lacks functions this runtime needs.
void reportMissingFunctions(const char* library);

// Looks `name` up into fn; false when the library lacks it.
template <class F>
bool lookUp(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(findSymbol(lib, name));
  return fn != nullptr;
}

}  // namespace kx::platform
