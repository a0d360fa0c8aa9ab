// Opening libraries at first use and looking their functions up, over the dynamic loader.
#include "platform/system/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace kx::platform {

void* openSharedLibrary(const char* soname) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) std::fprintf(stderr, "kestrix: %s cannot be loaded (%s)\n", soname, dlerror());
  return lib;
}

void closeSharedLibrary(void* lib) {
  if (lib) dlclose(lib);
}

void* findSymbol(void* lib, const char* name) {
  return dlsym(lib, name);
}

void reportMissingFunctions(const char* library) {
  std::fprintf(stderr, "kestrix: %s lacks functions this runtime needs\n", library);
}

}  // namespace kx::platform
