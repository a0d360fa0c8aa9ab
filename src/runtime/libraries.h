// The command libraries in their start order, and the registration walk over them.
#pragma once

#include <vector>

#include "runtime/command_library.h"

namespace kx {

// Each library folder defines its accessor.
CommandLibrary& coreLibrary();
CommandLibrary& mathLibrary();
CommandLibrary& stringsLibrary();
CommandLibrary& filesLibrary();
CommandLibrary& inputLibrary();
CommandLibrary& soundLibrary();
CommandLibrary& graphicsLibrary();
CommandLibrary& multiplayerLibrary();

// Libraries in start order (core, math, strings, files, input, sound, graphics, multiplayer);
// libraries not built into this runtime are left out.
const std::vector<CommandLibrary*>& commandLibraries();

// Calls every library's link in start order, then registers the system texts.
void registerAllSymbols(const Register& reg);

// Registers the fourteen system texts (End, Stop, ..., _kxDebugLeave); defined by the host.
void linkSystemCommands(const Register& reg);

}  // namespace kx
