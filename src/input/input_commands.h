// Registration of the input commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// Registers the 29 input texts in their order.
void linkInputCommands(const Register& reg);

}  // namespace kx
