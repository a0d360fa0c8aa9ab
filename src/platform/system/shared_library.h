// Libraries loaded at their first use instead of linked into every program: opened by soname,
// their functions looked up by name into a table of pointers that the caller keeps.
#pragma once

#include <string>
#include <vector>

namespace kx::platform {

// Loads the libraries one feature needs and looks their functions up. A feature either gets
// every library and every function, or nothing stays loaded: a library that cannot be opened
// or a function that is missing is said on standard error (naming the library or the
// functions), and the libraries already opened are closed again.
//
//   SharedLibraries libs("FreeType");
//   void* ft = libs.open("libfreetype.so.6");
//   if (!ft) return false;
//   libs.find(ft, "FT_Init_FreeType", api.FT_Init_FreeType);
//   ...
//   return libs.keep();
class SharedLibraries {
 public:
  // `feature` names the libraries in the messages ("FreeType", "the CD audio libraries").
  explicit SharedLibraries(std::string feature);
  // Closes the libraries unless keep() succeeded.
  ~SharedLibraries();
  SharedLibraries(const SharedLibraries&) = delete;
  SharedLibraries& operator=(const SharedLibraries&) = delete;

  // The library, or null (said with the loader's reason, and every library opened so far
  // closed) when it cannot be had.
  void* open(const char* soname);

  // Looks `name` up in lib (one that open returned) into fn; a name lib lacks leaves fn null
  // and is remembered for keep().
  template <class F>
  void find(void* lib, const char* name, F& fn) {
    fn = reinterpret_cast<F>(findOrRemember(lib, name));
  }

  // True when every function was found: the libraries then stay loaded for the process.
  // Otherwise says which functions are missing, closes the libraries and gives false.
  bool keep();

  // The functions looked up and not found, in the order they were asked for.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  void* findOrRemember(void* lib, const char* name);
  void closeAll();

  std::string feature_;
  std::vector<void*> opened_;
  std::vector<std::string> missing_;
  bool kept_ = false;
};

}  // namespace kx::platform
