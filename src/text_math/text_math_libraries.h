// The maths and string command libraries.
#pragma once

#include "runtime/command_library.h"

namespace kx {

CommandLibrary& mathLibrary();
CommandLibrary& stringsLibrary();

}  // namespace kx
