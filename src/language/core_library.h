// The core language library: strings, objects, arrays and data statements for compiled code.
#pragma once

#include "runtime/command_library.h"

namespace kx {

CommandLibrary& coreLibrary();

}  // namespace kx
