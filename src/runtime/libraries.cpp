#include "runtime/libraries.h"

namespace kx {

const std::vector<CommandLibrary*>& commandLibraries() {
  static const std::vector<CommandLibrary*> libs = {
      &coreLibrary(),
      &mathLibrary(),
      &stringsLibrary(),
      &filesLibrary(),
      &graphicsLibrary(),
  };
  return libs;
}

void registerAllSymbols(const Register& reg) {
  for (CommandLibrary* lib : commandLibraries()) lib->link(reg);
  linkSystemCommands(reg);
}

}  // namespace kx
