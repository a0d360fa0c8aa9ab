// The system texts (End, Stop, AppTitle, timers, the debug hooks ...) that the host registers
// after every command library.
#pragma once

#include "runtime/command_library.h"

namespace kx {

void linkSystemCommands(const Register& reg);

}  // namespace kx
