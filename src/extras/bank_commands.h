// Registration of the bank commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %CreateBank ... %WriteBytes: banks, their peeks and pokes, and their bytes to and from files.
void linkBankCommands(const Register& reg);

}  // namespace kx
