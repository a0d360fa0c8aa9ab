// A command library's handlers by the text each was registered under, for the tests and
// benchmarks that call one library's commands without a module.
#pragma once

#include <map>
#include <string>

#include "runtime/command_library.h"

namespace kxtest {

// The handlers `library` registers, by registered text (collected once per library).
inline const std::map<std::string, void*>& handlersOf(kx::CommandLibrary& library) {
  static std::map<const kx::CommandLibrary*, std::map<std::string, void*>> tables;
  auto [it, made] = tables.try_emplace(&library);
  if (made) library.link([&table = it->second](const char* name, void* fn) { table[name] = fn; });
  return it->second;
}

}  // namespace kxtest
