// Buffer and drawing commands: loading and saving whole buffers, locks and pixel access, origin,
// viewport and colours, and the primitives on the current buffer.
#include "graphics/buffer_commands.h"

#include <algorithm>
#include <string>

#include "graphics/canvas.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "graphics/image_file.h"
#include "graphics/images.h"
#include "graphics/transform.h"
#include "host/load_failure.h"
#include "language/strings.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

// The pointer is followed without a test, so a current buffer must be set before a command that
// uses this runs.
Canvas& current() {
  return *graphicsState().currentBuffer;
}

// Tests against the whole canvas, not its origin or viewport, because the fast pixel calls ignore
// both.
bool insideCanvas(const Canvas& c, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < c.width() && y < c.height();
}

// Stretches the picture over the whole buffer. The target is written only by the final blit, so a
// failed load or scaling returns 0 and leaves its pixels as they were.
int32_t cmdLoadBuffer(int32_t buffer, Str file) {
  std::string name = takeString(file);
  // LoadBuffer and SaveBuffer name a real buffer: 0 is not the current buffer there.
  Canvas* target = &namedBuffer(buffer);
  GraphicsDevice& dev = *graphicsState().device;
  std::string why;
  Canvas* loaded = dev.loadCanvas(name, &why);
  if (!loaded) {
    reportLoadFailure("LoadBuffer", name, why);
    return 0;
  }
  // Only the two scale factors are set, with no rotation or shear: a 64 x 32 picture loaded into a
  // 640 x 480 buffer gets 10 and 15.
  const Matrix2 m{static_cast<float>(target->width()) / static_cast<float>(loaded->width()), 0.0f,
                  0.0f,
                  static_cast<float>(target->height()) / static_cast<float>(loaded->height())};
  const CanvasMaker make = [&dev](int w, int h) { return dev.createCanvas(w, h); };
  Canvas* scaled = transformCanvas(*loaded, m, 0, 0, graphicsState().tformFilter, make);
  // Freed before the result is tested, so the failure path and the normal path both release it.
  dev.freeCanvas(loaded);
  if (!scaled) {
    reportLoadFailure("LoadBuffer", name, "out of memory");
    return 0;
  }
  // blit adds the target's origin, so the origin is zeroed for the copy and then put back. The
  // target's viewport still applies: pixels outside it keep their old values. The solid copy also
  // carries over pixels of the mask colour.
  const int32_t ox = target->originX(), oy = target->originY();
  target->setOrigin(0, 0);
  target->blit(0, 0, *scaled, 0, 0, scaled->width(), scaled->height(), true);
  target->setOrigin(ox, oy);
  dev.freeCanvas(scaled);
  return 1;
}

int32_t cmdSaveBuffer(int32_t buffer, Str file) {
  std::string name = takeString(file);
  return saveCanvasBmp(namedBuffer(buffer), name) ? 1 : 0;
}

// Locks nest per canvas, so each LockBuffer needs its own UnlockBuffer before the surface is
// released.
void cmdLockBuffer(int32_t buffer) {
  checkedBuffer(buffer)->lock();
}
void cmdUnlockBuffer(int32_t buffer) {
  checkedBuffer(buffer)->unlock();
}

// Coordinates go through the buffer's origin and viewport, unlike those of ReadPixelFast.
int32_t cmdReadPixel(int32_t x, int32_t y, int32_t buffer) {
  return static_cast<int32_t>(checkedBuffer(buffer)->readPixel(x, y));
}

void cmdWritePixel(int32_t x, int32_t y, int32_t argb, int32_t buffer) {
  checkedBuffer(buffer)->writePixel(x, y, static_cast<uint32_t>(argb));
}

// Coordinates outside the canvas would address memory beyond its pixels: reads give the mask
// colour and writes are dropped.
int32_t cmdReadPixelFast(int32_t x, int32_t y, int32_t buffer) {
  Canvas& c = *checkedBuffer(buffer);
  if (!insideCanvas(c, x, y)) return static_cast<int32_t>(c.maskColour());
  return static_cast<int32_t>(c.readPixelFast(x, y));
}

void cmdWritePixelFast(int32_t x, int32_t y, int32_t argb, int32_t buffer) {
  Canvas& c = *checkedBuffer(buffer);
  if (insideCanvas(c, x, y)) c.writePixelFast(x, y, static_cast<uint32_t>(argb));
}

void cmdOrigin(int32_t x, int32_t y) {
  current().setOrigin(x, y);
}

// The rectangle is in canvas coordinates, as the origin is not added. One that lies wholly off the
// canvas leaves an empty viewport, and drawing then has no effect on the pixels.
void cmdViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  current().setViewport(rectOf(x, y, width, height));
}

// The state keeps the colour as given and the canvas keeps it in its own pixel format. Both are
// set here so that they do not drift apart.
void setColour(uint32_t argb) {
  graphicsState().colour = argb;
  current().setColour(argb);
}

void cmdColor(int32_t red, int32_t green, int32_t blue) {
  setColour(packRGB(red, green, blue));
}

// A point outside the viewport reads as the mask colour, which then becomes the drawing colour.
void cmdGetColor(int32_t x, int32_t y) {
  setColour(current().readPixel(x, y));
}

// Read from the canvas, not from the state, so the result is the colour after rounding to the
// pixel format. A colour of 0xFF204060 gives 32, 64 and 96 for red, green and blue.
int32_t cmdColorRed() {
  return (current().colour() >> 16) & 0xFF;
}
int32_t cmdColorGreen() {
  return (current().colour() >> 8) & 0xFF;
}
int32_t cmdColorBlue() {
  return current().colour() & 0xFF;
}

// Sets the colour for later clears; no pixel changes until Cls.
void cmdClsColor(int32_t red, int32_t green, int32_t blue) {
  const uint32_t argb = packRGB(red, green, blue);
  graphicsState().clsColour = argb;
  current().setClsColour(argb);
}

void cmdCls() {
  current().cls();
}
void cmdPlot(int32_t x, int32_t y) {
  current().plot(x, y);
}
void cmdRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t solid) {
  current().rect(x, y, w, h, solid != 0);
}
void cmdOval(int32_t x, int32_t y, int32_t w, int32_t h, int32_t solid) {
  current().oval(x, y, w, h, solid != 0);
}
void cmdLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  current().line(x1, y1, x2, y2);
}

}  // namespace

// Each text must match its handler in order and type: a leading % goes with an int32_t result, %
// marks an integer parameter, $ a string, and =0 gives a default.
void linkBufferCommands(const Register& reg) {
  reg("%LoadBuffer%buffer$bmpfile", KX_HANDLER(cmdLoadBuffer));
  reg("%SaveBuffer%buffer$bmpfile", KX_HANDLER(cmdSaveBuffer));
  reg("LockBuffer%buffer=0", KX_HANDLER(cmdLockBuffer));
  reg("UnlockBuffer%buffer=0", KX_HANDLER(cmdUnlockBuffer));
  reg("%ReadPixel%x%y%buffer=0", KX_HANDLER(cmdReadPixel));
  reg("WritePixel%x%y%argb%buffer=0", KX_HANDLER(cmdWritePixel));
  reg("%ReadPixelFast%x%y%buffer=0", KX_HANDLER(cmdReadPixelFast));
  reg("WritePixelFast%x%y%argb%buffer=0", KX_HANDLER(cmdWritePixelFast));
  reg("Origin%x%y", KX_HANDLER(cmdOrigin));
  reg("Viewport%x%y%width%height", KX_HANDLER(cmdViewport));
  reg("Color%red%green%blue", KX_HANDLER(cmdColor));
  reg("GetColor%x%y", KX_HANDLER(cmdGetColor));
  reg("%ColorRed", KX_HANDLER(cmdColorRed));
  reg("%ColorGreen", KX_HANDLER(cmdColorGreen));
  reg("%ColorBlue", KX_HANDLER(cmdColorBlue));
  reg("ClsColor%red%green%blue", KX_HANDLER(cmdClsColor));
}

// solid defaults to 1, so Rect and Oval are filled unless the program passes 0.
void linkDrawCommands(const Register& reg) {
  reg("Cls", KX_HANDLER(cmdCls));
  reg("Plot%x%y", KX_HANDLER(cmdPlot));
  reg("Rect%x%y%width%height%solid=1", KX_HANDLER(cmdRect));
  reg("Oval%x%y%width%height%solid=1", KX_HANDLER(cmdOval));
  reg("Line%x1%y1%x2%y2", KX_HANDLER(cmdLine));
}

}  // namespace kx
