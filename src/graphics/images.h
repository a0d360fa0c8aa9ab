// Images: ordered lists of equally sized frames, each a canvas of the graphics device, and their
// live set, whose handles every image command checks.
#pragma once

#include <cstdint>
#include <vector>

namespace kx {

class Canvas;

struct Image {
  std::vector<Canvas*> frames;
};

// The most pixels an image made by CreateImage may hold in all its frames together (256 MiB at
// 32 bits a pixel): four times the largest picture an image file may hold.
inline constexpr int64_t kMaxImageTotalPixels = int64_t{1} << 26;

// The image of a handle. Handles are checked against the live set on every call, debug mode or
// not: a stale handle then stops the program with "Image does not exist" instead of reaching
// freed memory.
Image* checkedImage(int32_t handle);
// A frame of the image of a handle; "Image frame out of range" beyond its frames.
Canvas* checkedFrame(int32_t handle, int32_t frame);
// The image of a handle, or null when it is not in the live set.
Image* findImage(int32_t handle);

// Registers a new image of these frames and gives its handle.
int32_t adoptImage(std::vector<Canvas*> frames);
// Frees frames that did not become an image, and empties the list.
void freeFrames(std::vector<Canvas*>& frames);
// Makes the front buffer current if the current buffer is one of the image's frames.
void leaveImageFrames(const Image& image);
// Takes an image of the live set out of it and frees it with its frames.
void freeImage(Image* image);

// Frees every live image with its frames (Graphics, EndGraphics, library start and stop).
void freeAllImages();
// True if image is in the live set.
bool isImage(const Image* image);

}  // namespace kx
