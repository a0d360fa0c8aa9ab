// Registration of the directory and file-system commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %ReadDir ... DeleteFile: directory listings and the file-system commands, in registry order.
void linkDirCommands(const Register& reg);

}  // namespace kx
