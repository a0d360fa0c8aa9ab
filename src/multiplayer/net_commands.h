// Registration of the multiplayer commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// StartNetGame ... NetMsgData, in registry order.
void linkNetCommands(const Register& reg);

}  // namespace kx
