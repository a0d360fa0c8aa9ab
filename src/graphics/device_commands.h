// Registration of the display commands, and the display opening and closing that the graphics
// library's start and stop share with Graphics and EndGraphics.
#pragma once

#include "runtime/command_library.h"

namespace kx {

// %CountGfxDrivers ... %GraphicsBuffer, in registry order.
void linkDeviceCommands(const Register& reg);

// Opens a display through the host and resets the state to it (colours, font, the front
// buffer current); false if the host cannot open it.
bool openGraphics(int width, int height, int depth, int driver, int flags, bool program);
// Closes the open display, if any, and clears the state's references to it.
void closeGraphics();
// Frees the console line canvas, if any.
void freeConsoleLine();

}  // namespace kx
