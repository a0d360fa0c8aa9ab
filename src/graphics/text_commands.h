// Registration of the font, text and console commands, and the console's reset when the line
// canvas goes.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// SetFont.
void linkFontCommand(const Register& reg);
// Text, %LoadFont, FreeFont, %FontWidth, %FontHeight, %StringWidth, %StringHeight.
void linkTextCommands(const Register& reg);
// Write, Print, $Input, Locate.
void linkConsoleCommands(const Register& reg);

}  // namespace kx
