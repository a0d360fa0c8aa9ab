// Opening libraries at first use and looking their functions up, over the dynamic loader.
#include "platform/system/shared_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <utility>

namespace kx::platform {

SharedLibraries::SharedLibraries(std::string feature) : feature_(std::move(feature)) {}

SharedLibraries::~SharedLibraries() {
  if (!kept_) closeAll();
}

void* SharedLibraries::open(const char* soname) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "kestrix: %s cannot be loaded (%s)\n", soname, dlerror());
    closeAll();
    return nullptr;
  }
  opened_.push_back(lib);
  return lib;
}

void* SharedLibraries::findOrRemember(void* lib, const char* name) {
  void* fn = lib ? dlsym(lib, name) : nullptr;
  if (!fn) missing_.emplace_back(name);
  return fn;
}

bool SharedLibraries::keep() {
  if (opened_.empty()) return false;
  if (!missing_.empty()) {
    std::string names;
    for (const std::string& name : missing_) {
      if (!names.empty()) names += ", ";
      names += name;
    }
    std::fprintf(stderr, "kestrix: functions this runtime needs are missing from %s: %s\n",
                 feature_.c_str(), names.c_str());
    closeAll();
    return false;
  }
  kept_ = true;
  return true;
}

void SharedLibraries::closeAll() {
  // In reverse order of opening: a later library may depend on an earlier one.
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) dlclose(*it);
  opened_.clear();
}

}  // namespace kx::platform
