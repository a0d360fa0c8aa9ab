// Registration of the image commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %LoadImage ... %ImageRectCollide: images, blits, masks and handles, transforms, collision.
void linkImageCommands(const Register& reg);

}  // namespace kx
