// Registration of the buffer and drawing commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %LoadBuffer, %SaveBuffer, LockBuffer ... ClsColor, in registry order.
void linkBufferCommands(const Register& reg);
// Cls, Plot, Rect, Oval, Line.
void linkDrawCommands(const Register& reg);

}  // namespace kx
