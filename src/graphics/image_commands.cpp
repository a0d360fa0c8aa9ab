// The image commands: loading, animation strips, creating, copying, freeing, saving and
// grabbing; drawing and tiling frames; masks and handles; transforms; collision tests. The
// handlers convert arguments and call the image set, Canvas, blits, transform and collision
// code.
#include "graphics/image_commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/blits.h"
#include "graphics/canvas.h"
#include "graphics/collision.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "graphics/image_file.h"
#include "graphics/images.h"
#include "graphics/transform.h"
#include "host/load_failure.h"
#include "language/strings.h"
#include "runtime/errors.h"
#include "runtime/handles.h"
#include "runtime/low_arena.h"
#include "runtime/memory_limit.h"
#include "runtime/ptr32.h"

namespace kx {
namespace {

// Carries out the image commands on images that are lists of canvases, one per frame, named in
// programs by integer handles. Handlers that need a frame get it through checkedFrame, then draw
// it to the current buffer, change it or measure it. New frames are gathered in a vector and
// passed to adoptImage, whose result is the handle; on a failure before that point the handler
// frees what it has made. The current buffer, the automatic centring flag and the transform filter
// come from the shared GraphicsState, so a buffer must be set before drawing.
Canvas& currentBuffer() {
  return *graphicsState().currentBuffer;
}

// Called on frames just loaded or created, so switching the flag later leaves existing images
// alone. The halves are whole numbers: a frame 5 wide gets handle x 2.
void applyAutoMidHandle(Canvas* c) {
  if (graphicsState().autoMidHandle) c->setHandle(c->width() / 2, c->height() / 2);
}

// On failure the reason goes to reportLoadFailure and the program sees just 0.
int32_t cmdLoadImage(Str file) {
  const std::string name = takeString(file);
  std::string why;
  Canvas* c = graphicsDevice().loadCanvas(name, &why);
  if (!c) {
    reportLoadFailure("LoadImage", name, why);
    return 0;
  }
  applyAutoMidHandle(c);
  return adoptImage({c});
}

int32_t cmdCopyImage(int32_t handle) {
  // Called for its check alone, before fromHandle turns the number into an Image.
  checkedFrame(handle, 0);
  Image* image = fromHandle<Image>(handle);
  std::vector<Canvas*> copies;
  for (Canvas* f : image->frames) {
    Canvas* c = graphicsDevice().createCanvas(f->width(), f->height());
    if (!c) {
      // The copies belong to no image yet, so they must be freed here. The source frame's handle
      // has not been touched at this point.
      freeFrames(copies);
      return 0;
    }
    const int32_t hx = f->handleX(), hy = f->handleY();
    // Drawing places a frame by its handle, so the handle is set to zero for the copy and put back
    // afterwards. With a handle of (16, 16) the pixels would otherwise land 16 up and left and
    // lose an edge.
    f->setHandle(0, 0);
    // The last argument, solid, is true so that pixels of the mask colour are copied too.
    c->blit(0, 0, *f, 0, 0, f->width(), f->height(), true);
    f->setHandle(hx, hy);
    c->setHandle(hx, hy);
    c->setMaskColour(f->maskColour());
    copies.push_back(c);
  }
  return adoptImage(std::move(copies));
}

// Once the first of count frames exists (so its size is one a canvas may have), checks that
// all of them together fit the memory a run may use; raises "Out of memory" (after freeing
// the frames made so far) when they do not.
void checkFramesFit(std::vector<Canvas*>& made, int32_t count) {
  const Canvas& first = *made.front();
  // Widened to 64 bits before multiplying. A 640 x 480 frame at 4 bytes per pixel takes 1,228,800
  // bytes, and 100 such frames 122,880,000.
  const uint64_t frameBytes = uint64_t(uint32_t(first.width())) * uint32_t(first.height()) *
                              uint32_t(first.surface().bytesPerPixel());
  if (sizeProduct(frameBytes, uint32_t(count)) <= memoryLimit()) return;
  // Must come before the error, which ends the command and leaves nobody else to free the frames.
  freeFrames(made);
  runtimeError("Out of memory");
}

int32_t cmdCreateImage(int32_t width, int32_t height, int32_t frames) {
  // Too large as a whole: 0, as for a frame too large to make. Each product stays within 62 bits.
  const int64_t framePixels = int64_t{std::max(width, 0)} * std::max(height, 0);
  if (framePixels > kMaxImageTotalPixels ||
      framePixels * std::max(frames, 0) > kMaxImageTotalPixels)
    return 0;
  std::vector<Canvas*> made;
  for (int32_t i = 0; i < frames; ++i) {
    Canvas* c = graphicsDevice().createCanvas(width, height);
    if (!c) {
      freeFrames(made);
      return 0;
    }
    applyAutoMidHandle(c);
    made.push_back(c);
    // Needs a real frame to know the bytes per pixel, and runs before the other frames take up
    // memory.
    if (i == 0) checkFramesFit(made, frames);
  }
  return adoptImage(std::move(made));
}

int32_t cmdLoadAnimImage(Str file, int32_t cellWidth, int32_t cellHeight, int32_t first,
                         int32_t count) {
  std::string name = takeString(file);
  // Both checks come before the file is loaded, so raising here leaves no strip to free.
  if (count < 1) runtimeError("Illegal frame count");
  if (first < 0) runtimeError("Illegal first frame");
  std::string why;
  Canvas* strip = graphicsDevice().loadCanvas(name, &why);
  if (!strip) {
    reportLoadFailure("LoadAnimImage", name, why);
    return 0;
  }
  if (cellWidth <= 0 || cellHeight <= 0) {
    // No cell can be cut with a size below one pixel.
    graphicsDevice().freeCanvas(strip);
    reportLoadFailure("LoadAnimImage", name,
                      "cell size " + std::to_string(cellWidth) + " x " +
                          std::to_string(cellHeight) + " is below one pixel");
    return 0;
  }
  // Whole cells only: a strip 100 wide with cells of 32 has 3 columns, and the last 4 pixels are
  // unused.
  const int32_t columns = strip->width() / cellWidth;
  // The sum is taken in 64 bits because first + count could overflow 32. With 4 columns and 2
  // rows, first 3 and count 5 just fit, while count 6 raises the error. A strip narrower than a
  // cell has 0 columns and always fails here, which keeps the divisions by columns below from
  // dividing by zero.
  if (int64_t{strip->height() / cellHeight} * columns < int64_t{first} + count) {
    graphicsDevice().freeCanvas(strip);
    runtimeError("Not enough frames in bitmap");
  }
  // With 4 columns of 32 x 32 cells, first 5 starts at column 1, row 1, thus at (32, 32).
  int32_t x = (first % columns) * cellWidth, y = (first / columns) * cellHeight;
  std::vector<Canvas*> frames;
  for (int32_t i = 0; i < count; ++i) {
    Canvas* c = graphicsDevice().createCanvas(cellWidth, cellHeight);
    if (!c) {
      freeFrames(frames);
      graphicsDevice().freeCanvas(strip);
      reportLoadFailure("LoadAnimImage", name, "out of memory");
      return 0;
    }
    c->blit(0, 0, *strip, x, y, cellWidth, cellHeight, true);
    applyAutoMidHandle(c);
    frames.push_back(c);
    x += cellWidth;
    // Moves to the next row when no whole cell is left: at width 100, x runs 0, 32, 64, and 96
    // wraps to 0.
    if (strip->width() < x + cellWidth) x = 0, y += cellHeight;
  }
  // The frames hold their own pixels by now, so the strip can go.
  graphicsDevice().freeCanvas(strip);
  return adoptImage(std::move(frames));
}

void cmdFreeImage(int32_t handle) {
  if (Image* image = findImage(handle)) freeImage(image);
}

int32_t cmdSaveImage(int32_t handle, Str file, int32_t frame) {
  std::string name = takeString(file);
  return saveCanvasBmp(*checkedFrame(handle, frame), name) ? 1 : 0;
}

void cmdGrabImage(int32_t handle, int32_t x, int32_t y, int32_t frame) {
  Canvas* f = checkedFrame(handle, frame);
  Canvas& buffer = currentBuffer();
  // Turns the program's position into a pixel of the buffer: x 100 with origin 10 and handle 16
  // reads from 94. The sum is made in 64 bits, and a result beyond 32 bits ends the command with
  // the frame unchanged.
  const int64_t sx = int64_t{x} + buffer.originX() - f->handleX();
  const int64_t sy = int64_t{y} + buffer.originY() - f->handleY();
  if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return;
  // A viewport the program set on this frame would clip the copy. The reset stays in force
  // afterwards.
  f->resetViewport();
  f->blit(0, 0, buffer, static_cast<int32_t>(sx), static_cast<int32_t>(sy), f->width(), f->height(),
          true);
}

// The handle names the frame's canvas, not the image. The transform commands replace canvases, so
// it has to be fetched again after one of them.
int32_t cmdImageBuffer(int32_t handle, int32_t frame) {
  return handleOf(checkedFrame(handle, frame));
}

// Shared by DrawImage and DrawBlock; solid decides whether mask-coloured pixels are drawn.
void drawFrame(int32_t handle, int32_t x, int32_t y, int32_t frame, bool solid) {
  Canvas* f = checkedFrame(handle, frame);
  currentBuffer().blit(x, y, *f, 0, 0, f->width(), f->height(), solid);
}

void cmdDrawImage(int32_t image, int32_t x, int32_t y, int32_t frame) {
  drawFrame(image, x, y, frame, false);
}
void cmdDrawBlock(int32_t image, int32_t x, int32_t y, int32_t frame) {
  drawFrame(image, x, y, frame, true);
}
void cmdTileImage(int32_t image, int32_t x, int32_t y, int32_t frame) {
  tileCanvas(currentBuffer(), *checkedFrame(image, frame), x, y, false);
}
void cmdTileBlock(int32_t image, int32_t x, int32_t y, int32_t frame) {
  tileCanvas(currentBuffer(), *checkedFrame(image, frame), x, y, true);
}
void cmdDrawImageRect(int32_t image, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw,
                      int32_t rh, int32_t frame) {
  currentBuffer().blit(x, y, *checkedFrame(image, frame), rx, ry, rw, rh, false);
}
void cmdDrawBlockRect(int32_t image, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw,
                      int32_t rh, int32_t frame) {
  currentBuffer().blit(x, y, *checkedFrame(image, frame), rx, ry, rw, rh, true);
}

void cmdMaskImage(int32_t handle, int32_t red, int32_t green, int32_t blue) {
  checkedFrame(handle, 0);
  const uint32_t argb = packRGB(red, green, blue);
  // The mask is held by each canvas, so all frames have to be set.
  for (Canvas* c : fromHandle<Image>(handle)->frames) c->setMaskColour(argb);
}

void cmdHandleImage(int32_t handle, int32_t x, int32_t y) {
  checkedFrame(handle, 0);
  for (Canvas* c : fromHandle<Image>(handle)->frames) c->setHandle(x, y);
}

// Works on the existing frames at once, whatever the AutoMidHandle flag says.
void cmdMidHandle(int32_t handle) {
  checkedFrame(handle, 0);
  for (Canvas* c : fromHandle<Image>(handle)->frames) c->setHandle(c->width() / 2, c->height() / 2);
}

void cmdAutoMidHandle(int32_t enable) {
  graphicsState().autoMidHandle = enable != 0;
}

int32_t cmdImageWidth(int32_t image) {
  return checkedFrame(image, 0)->width();
}
int32_t cmdImageHeight(int32_t image) {
  return checkedFrame(image, 0)->height();
}
int32_t cmdImageXHandle(int32_t image) {
  return checkedFrame(image, 0)->handleX();
}
int32_t cmdImageYHandle(int32_t image) {
  return checkedFrame(image, 0)->handleY();
}

// Replaces every frame by its transform. A frame whose transform cannot be made (a singular
// matrix, or a canvas too large to create) is left as it was.
void transformImage(int32_t handle, const Matrix2& m) {
  checkedFrame(handle, 0);
  Image* image = fromHandle<Image>(handle);
  // Comes before the loop, which frees the old canvases.
  leaveImageFrames(*image);
  GraphicsDevice& dev = graphicsDevice();
  const CanvasMaker make = [&dev](int w, int h) { return dev.createCanvas(w, h); };
  // A reference to the pointer, so that the assignment below changes the image's own list.
  for (Canvas*& f : image->frames) {
    Canvas* t =
        transformCanvas(*f, m, f->handleX(), f->handleY(), graphicsState().tformFilter, make);
    // Frames succeed or fail one by one, so the others are still transformed.
    if (!t) continue;
    // The old canvas is freed only now because transformCanvas reads from it.
    f->device()->freeCanvas(f);
    f = t;
  }
}

void cmdTFormImage(int32_t image, float a, float b, float c, float d) {
  transformImage(image, Matrix2{a, b, c, d});
}

// Factors 2 and 0.5 turn 32 x 32 into 64 x 16. A factor of 0 makes the matrix singular, which
// leaves the image unchanged.
void cmdScaleImage(int32_t image, float xscale, float yscale) {
  transformImage(image, Matrix2{xscale, 0.0f, 0.0f, yscale});
}

void cmdResizeImage(int32_t image, float width, float height) {
  Canvas* f = checkedFrame(image, 0);
  // Frame 0 sets the factors for all frames: from 32 x 32 to 48 x 16 they are 1.5 and 0.5. They
  // are worked out before the call, which may free f.
  transformImage(image, Matrix2{width / static_cast<float>(f->width()), 0.0f, 0.0f,
                                height / static_cast<float>(f->height())});
}

void cmdRotateImage(int32_t image, float angle) {
  const float factor = 0.017453292f;
  // The angle comes in degrees while cos and sin take radians. For 90, r is about -1.571, cr about
  // 0 and sr -1, so the matrix is about (0, 1; -1, 0).
  const float r = -(angle * factor);
  const float cr = std::cos(r), sr = std::sin(r);
  transformImage(image, Matrix2{cr, -sr, sr, cr});
}

void cmdTFormFilter(int32_t enable) {
  graphicsState().tformFilter = enable != 0;
}

// Frame 0 stands for the whole image, as the command takes no frame number.
int32_t cmdImagesOverlap(int32_t image1, int32_t x1, int32_t y1, int32_t image2, int32_t x2,
                         int32_t y2) {
  Canvas* a = checkedFrame(image1, 0);
  Canvas* b = checkedFrame(image2, 0);
  return boxesOverlap(frameBox(*a, x1, y1), frameBox(*b, x2, y2)) ? 1 : 0;
}

int32_t cmdImagesCollide(int32_t image1, int32_t x1, int32_t y1, int32_t frame1, int32_t image2,
                         int32_t x2, int32_t y2, int32_t frame2) {
  Canvas* a = checkedFrame(image1, frame1);
  Canvas* b = checkedFrame(image2, frame2);
  return framesCollide(*a, x1, y1, *b, x2, y2) ? 1 : 0;
}

int32_t cmdRectsOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2,
                        int32_t w2, int32_t h2) {
  return rectsOverlap(x1, y1, w1, h1, x2, y2, w2, h2) ? 1 : 0;
}

int32_t cmdImageRectOverlap(int32_t image, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw,
                            int32_t rh) {
  Canvas* f = checkedFrame(image, 0);
  return boxesOverlap(frameBox(*f, x, y), rectOf(rx, ry, rw, rh)) ? 1 : 0;
}

int32_t cmdImageRectCollide(int32_t image, int32_t x, int32_t y, int32_t frame, int32_t rx,
                            int32_t ry, int32_t rw, int32_t rh) {
  Canvas* f = checkedFrame(image, frame);
  return frameRectCollide(*f, x, y, rectOf(rx, ry, rw, rh)) ? 1 : 0;
}

}  // namespace

// In a signature the marks give the types: % an integer, $ a string, # a float. A mark before the
// name is the result's type, and none means no result. Parameters must follow the handler's order,
// and a value after = is the default for an argument left out.
void linkImageCommands(const Register& reg) {
  reg("%LoadImage$bmpfile", KX_HANDLER(cmdLoadImage));
  reg("%CopyImage%image", KX_HANDLER(cmdCopyImage));
  reg("%CreateImage%width%height%frames=1", KX_HANDLER(cmdCreateImage));
  reg("%LoadAnimImage$bmpfile%cellwidth%cellheight%first%count", KX_HANDLER(cmdLoadAnimImage));
  reg("FreeImage%image", KX_HANDLER(cmdFreeImage));
  reg("%SaveImage%image$bmpfile%frame=0", KX_HANDLER(cmdSaveImage));
  reg("GrabImage%image%x%y%frame=0", KX_HANDLER(cmdGrabImage));
  reg("%ImageBuffer%image%frame=0", KX_HANDLER(cmdImageBuffer));
  reg("DrawImage%image%x%y%frame=0", KX_HANDLER(cmdDrawImage));
  reg("DrawBlock%image%x%y%frame=0", KX_HANDLER(cmdDrawBlock));
  reg("TileImage%image%x=0%y=0%frame=0", KX_HANDLER(cmdTileImage));
  reg("TileBlock%image%x=0%y=0%frame=0", KX_HANDLER(cmdTileBlock));
  reg("DrawImageRect%image%x%y%rect_x%rect_y%rect_width%rect_height%frame=0",
      KX_HANDLER(cmdDrawImageRect));
  reg("DrawBlockRect%image%x%y%rect_x%rect_y%rect_width%rect_height%frame=0",
      KX_HANDLER(cmdDrawBlockRect));
  reg("MaskImage%image%red%green%blue", KX_HANDLER(cmdMaskImage));
  reg("HandleImage%image%x%y", KX_HANDLER(cmdHandleImage));
  reg("MidHandle%image", KX_HANDLER(cmdMidHandle));
  reg("AutoMidHandle%enable", KX_HANDLER(cmdAutoMidHandle));
  reg("%ImageWidth%image", KX_HANDLER(cmdImageWidth));
  reg("%ImageHeight%image", KX_HANDLER(cmdImageHeight));
  reg("%ImageXHandle%image", KX_HANDLER(cmdImageXHandle));
  reg("%ImageYHandle%image", KX_HANDLER(cmdImageYHandle));
  reg("ScaleImage%image#xscale#yscale", KX_HANDLER(cmdScaleImage));
  reg("ResizeImage%image#width#height", KX_HANDLER(cmdResizeImage));
  reg("RotateImage%image#angle", KX_HANDLER(cmdRotateImage));
  reg("TFormImage%image#a#b#c#d", KX_HANDLER(cmdTFormImage));
  reg("TFormFilter%enable", KX_HANDLER(cmdTFormFilter));
  reg("%ImagesOverlap%image1%x1%y1%image2%x2%y2", KX_HANDLER(cmdImagesOverlap));
  reg("%ImagesCollide%image1%x1%y1%frame1%image2%x2%y2%frame2", KX_HANDLER(cmdImagesCollide));
  reg("%RectsOverlap%x1%y1%width1%height1%x2%y2%width2%height2", KX_HANDLER(cmdRectsOverlap));
  reg("%ImageRectOverlap%image%x%y%rect_x%rect_y%rect_width%rect_height",
      KX_HANDLER(cmdImageRectOverlap));
  reg("%ImageRectCollide%image%x%y%frame%rect_x%rect_y%rect_width%rect_height",
      KX_HANDLER(cmdImageRectCollide));
}

}  // namespace kx
