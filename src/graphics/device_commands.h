// Registration of the display commands, and the display opening and closing that the graphics
// library's start and stop share with Graphics and EndGraphics.
#pragma once

#include <cstdint>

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
// Graphics: frees the images and the console line canvas and opens the program's display
// (mode 0 full screen, or windowed in debug mode; 1 full screen; 2 windowed; 3 scaled window).
void setGraphicsMode(int32_t width, int32_t height, int32_t depth, int32_t mode);

}  // namespace kx
