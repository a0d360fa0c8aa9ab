// Registration of the console commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// Write, Print, $Input, Locate.
void linkConsoleCommands(const Register& reg);

}  // namespace kx
