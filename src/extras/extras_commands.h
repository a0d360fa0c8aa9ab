// Registration of the commands beyond the core set other than the banks.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %Rand, HidePointer, ShowPointer, %MouseZ, %MouseZSpeed, $CommandLine and CopyRect.
void linkExtrasCommands(const Register& reg);

}  // namespace kx
