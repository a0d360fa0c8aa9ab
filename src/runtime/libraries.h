// The command libraries in their start order, and the registration walk over them. Libraries
// are added by the runtime's composition root; the runtime itself names none of them.
#pragma once

#include <vector>

#include "runtime/command_library.h"

namespace kx {

// Places in the start order; libraries stop in the reverse order.
enum class StartRank { Core, Math, Strings, Files, Input, Sound, Graphics, Multiplayer };

// Adds a library at its place in the start order (once; a second add of it does nothing).
void addCommandLibrary(CommandLibrary* library, StartRank rank);

// Sets who registers the system texts (End, Stop, ..., _kxDebugLeave) after the libraries.
void setSystemCommands(void (*link)(const Register& reg));

// Libraries in start order.
const std::vector<CommandLibrary*>& commandLibraries();

// Calls every library's link in start order, then registers the system texts.
void registerAllSymbols(const Register& reg);

}  // namespace kx
