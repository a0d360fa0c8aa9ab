// The command libraries in their start order, and the registration walk over them. Libraries
// are added by the runtime's composition root; the runtime itself names none of them.
#pragma once

#include <vector>

#include "runtime/command_library.h"

namespace kx {

// Places in the start order; libraries stop in the reverse order. Extras, the commands beyond
// the core set, starts after the libraries whose devices its commands use and before
// multiplayer, which stays last; its texts are registered after the system texts.
enum class StartRank { Core, Math, Strings, Files, Input, Sound, Graphics, Extras, Multiplayer };

// Adds a library at its place in the start order (once; a second add of it does nothing).
void addCommandLibrary(CommandLibrary* library, StartRank rank);

// Sets who registers the system texts (End, Stop, ..., _kxDebugLeave) after the libraries.
void setSystemCommands(void (*link)(const Register& reg));

// Libraries in start order.
const std::vector<CommandLibrary*>& commandLibraries();

// The core walk: calls the link of every library but the Extras ones in start order, then
// registers the system texts.
void registerAllSymbols(const Register& reg);

// The commands beyond the core set: the link of every Extras library, after the core walk, so
// every core text keeps its place. The runtime's registry holds both.
void registerExtraSymbols(const Register& reg);

}  // namespace kx
