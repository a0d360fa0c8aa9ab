// The graphics command library: displays, buffers, drawing and images.
#pragma once

#include "runtime/command_library.h"

namespace kx {

CommandLibrary& graphicsLibrary();

}  // namespace kx
