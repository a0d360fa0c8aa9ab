// The live set of images: adopting frames as an image, checking handles, freeing one image or
// all of them.
#include "graphics/images.h"

#include "graphics/canvas.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "runtime/errors.h"
#include "runtime/handles.h"
#include "runtime/low_arena.h"

namespace kx {
namespace {

// The set is built on first use, so it does not depend on the initialisation order of other files'
// statics.
HandleSet<Image>& liveImages() {
  static HandleSet<Image> images;
  return images;
}

}  // namespace

Image* checkedImage(int32_t handle) {
  return &checkedHandle(liveImages(), handle, "Image does not exist");
}

Canvas* checkedFrame(int32_t handle, int32_t frame) {
  Image* image = checkedImage(handle);
  // The cast turns a negative frame into a huge number (-1 becomes 4294967295), so one comparison
  // guards both ends.
  if (static_cast<uint32_t>(frame) >= image->frames.size())
    runtimeError("Image frame out of range");
  return image->frames[static_cast<uint32_t>(frame)];
}

Image* findImage(int32_t handle) {
  return liveImages().find(handle);
}

int32_t adoptImage(std::vector<Canvas*> frames) {
  Image* image = lowNew<Image>();
  image->frames = std::move(frames);
  liveImages().add(image);
  return handleOf(image);
}

void freeFrames(std::vector<Canvas*>& frames) {
  for (Canvas* c : frames) c->device()->freeCanvas(c);
  frames.clear();
}

void leaveImageFrames(const Image& image) {
  GraphicsState& gs = graphicsState();
  for (Canvas* c : image.frames)
    if (c == gs.currentBuffer && gs.device) setBuffer(gs.device->frontCanvas());
}

// The order matters: the handle goes stale first, then the current buffer is moved off the frames
// while their canvases still exist, and only then are the canvases and the image freed.
void freeImage(Image* image) {
  liveImages().remove(image);
  leaveImageFrames(*image);
  freeFrames(image->frames);
  lowDelete(image);
}

bool isImage(const Image* image) {
  return liveImages().contains(image);
}

// Going through freeImage also moves the current buffer off each image's frames before they go.
void freeAllImages() {
  auto& live = liveImages();
  for (Image* image : live.objects()) freeImage(image);
}

}  // namespace kx
