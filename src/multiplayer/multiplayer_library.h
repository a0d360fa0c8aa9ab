// The multiplayer command library: its texts, and the NetGame it takes from the host's device
// factory when a program starts and closes, leaving any session, when the program ends.
#pragma once

#include "multiplayer/net_game.h"
#include "runtime/command_library.h"

namespace kx {

CommandLibrary& multiplayerLibrary();

// The NetGame of the running program.
NetGame& activeNetGame();

}  // namespace kx
