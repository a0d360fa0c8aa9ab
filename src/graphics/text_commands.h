// Registration of the font and text commands.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// SetFont.
void linkFontCommand(const Register& reg);
// Text, %LoadFont, FreeFont, %FontWidth, %FontHeight, %StringWidth, %StringHeight.
void linkTextCommands(const Register& reg);
}  // namespace kx
