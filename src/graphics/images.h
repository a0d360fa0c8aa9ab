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

// The most pixels an image made by CreateImage may hold in all its frames together (256 MiB at
// 32 bits a pixel): four times the largest picture an image file may hold.
inline constexpr int64_t kMaxImageTotalPixels = int64_t{1} << 26;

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
