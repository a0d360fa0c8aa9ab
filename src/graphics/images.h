// Images: ordered lists of equally sized frames, each a canvas of the graphics device, with their
// live set, and the registration of the buffer, drawing and image commands.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/command_library.h"

namespace kx {

class Canvas;

struct Image {
  std::vector<Canvas*> frames;
};

// Frees every live image with its frames (Graphics, EndGraphics, library start and stop).
void freeAllImages();
// True if image is in the live set.
bool isImage(const Image* image);

// %LoadBuffer, %SaveBuffer, LockBuffer ... ClsColor, in registry order.
void linkBufferCommands(const Register& reg);
// Cls, Plot, Rect, Oval, Line.
void linkDrawCommands(const Register& reg);
// %LoadImage ... %ImageRectCollide: images, blits, masks and handles, transforms, collision.
void linkImageCommands(const Register& reg);

}  // namespace kx
