// Registration of the file stream commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %OpenFile, %ReadFile, %WriteFile ... the stream reads and writes, in registry order.
void linkFileCommands(const Register& reg);

}  // namespace kx
