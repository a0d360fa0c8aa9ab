// The Canvas: every drawable pixel area (front and back buffers, image frames, font and console
// canvases). It holds the drawing state (origin, viewport, handle, colours, font), the
// primitives, the blit that all image drawing uses, pixel access with nested locks and the
// collision mask that every drawing operation keeps current.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/coords.h"
#include "graphics/pixel_format.h"
#include "platform/video/surface.h"

namespace kx {

class GraphicsDevice;
class Font;

// Half-open rectangle: left <= x < right, top <= y < bottom.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// A rectangle from position and size, its far sides saturated.
inline Rect rectOf(int32_t x, int32_t y, int32_t width, int32_t height) {
  return Rect{x, y, saturate32(int64_t{x} + width), saturate32(int64_t{y} + height)};
}

// Clamps r into clip. Fails, leaving r unchanged, when r is empty or lies wholly outside clip.
bool intersectRect(const Rect& clip, Rect& r);
// Moves each side of r that lies outside clip onto it and the same side of other by the same
// amount, so both keep equal sizes. Fails, changing nothing, on the same tests as intersectRect.
bool clipPair(const Rect& clip, Rect& r, Rect& other);

class Canvas {
 public:
  // Takes width, height and pixel format from the surface. The font starts as the device's
  // default font (none without a device).
  Canvas(GraphicsDevice* device, std::unique_ptr<platform::Surface> surface);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  GraphicsDevice* device() const { return device_; }
  platform::Surface& surface() { return *surface_; }
  const platform::Surface& surface() const { return *surface_; }
  const PixelFormat& format() const { return format_; }
  int width() const { return size_.right; }
  int height() const { return size_.bottom; }
  const Rect& sizeRect() const { return size_; }

  // Incremented by every drawing operation that passes its clipping; Flip copies the back
  // canvas's count into the front's.
  uint32_t changeCount() const { return changeCount_; }
  void setChangeCount(uint32_t n) { changeCount_ = n; }

  // Drawing state.
  void setOrigin(int32_t x, int32_t y) { originX_ = x, originY_ = y; }
  int32_t originX() const { return originX_; }
  int32_t originY() const { return originY_; }
  void setHandle(int32_t x, int32_t y) { handleX_ = x, handleY_ = y; }
  int32_t handleX() const { return handleX_; }
  int32_t handleY() const { return handleY_; }
  // Clipped to the canvas; an empty result gives {0, 0, 0, 0}.
  void setViewport(const Rect& r);
  void resetViewport() { viewport_ = size_; }
  const Rect& viewport() const { return viewport_; }

  // Colours are given and read back as packed ARGB and kept as stored pixel values, so a read
  // back value is quantised to the format.
  void setColour(uint32_t argb) { colour_ = format_.toNative(argb); }
  uint32_t colour() const { return format_.toARGB(colour_); }
  uint32_t nativeColour() const { return colour_; }
  void setClsColour(uint32_t argb) { clsColour_ = format_.toNative(argb); }
  uint32_t clsColour() const { return format_.toARGB(clsColour_); }
  // Pixels of exactly this stored value are transparent to masked blits and empty in the
  // collision mask. Changing it does not recompute an existing mask.
  void setMaskColour(uint32_t argb) { maskColour_ = format_.toNative(argb); }
  uint32_t maskColour() const { return format_.toARGB(maskColour_); }
  uint32_t nativeMaskColour() const { return maskColour_; }
  void setFont(Font* font) { font_ = font; }
  Font* font() const { return font_; }

  // Nested locks: only the outermost lock and unlock reach the surface. An unlock without a
  // lock does nothing.
  void lock();
  void unlock();
  int lockDepth() const { return lockDepth_; }
  uint8_t* lockedPixels() const { return lockPixels_; }
  int lockedPitch() const { return lockPitch_; }

  // Pixels at (x, y) + origin, inside the viewport; outside, ReadPixel gives the mask colour
  // and WritePixel does nothing.
  uint32_t readPixel(int32_t x, int32_t y);
  void writePixel(int32_t x, int32_t y, uint32_t argb);
  // The same at (x, y) itself: no origin, viewport or lock; the canvas must be locked and
  // (x, y) inside it.
  uint32_t readPixelFast(int32_t x, int32_t y) const;
  void writePixelFast(int32_t x, int32_t y, uint32_t argb);

  // Primitives, in the current colour (Cls: the cls colour), through origin and viewport.
  void cls();
  // Cls of a canvas just made: its pixels are already zero (black in every format), so only
  // another cls colour is written; the canvas counts as drawn either way.
  void clsNew();
  void plot(int32_t x, int32_t y);
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void rect(int32_t x, int32_t y, int32_t width, int32_t height, bool solid);
  void oval(int32_t x, int32_t y, int32_t width, int32_t height, bool solid);
  // Fills r (canvas coordinates, no origin) clipped to the viewport with an ARGB colour.
  void fill(const Rect& r, uint32_t argb);

  // Copies the w x h rectangle at (sx, sy) of source to (x, y) + origin - source handle of this
  // canvas, clipped to this viewport and to the source. Masked (solid false) leaves out source
  // pixels equal to the source's stored mask colour.
  void blit(int32_t x, int32_t y, Canvas& source, int32_t sx, int32_t sy, int32_t w, int32_t h,
            bool solid);

  // Collision mask: rows of maskWordsPerRow() 32-bit words, the leftmost pixel in the most
  // significant bit, 1 where the pixel differs from the mask colour. Made on first need and then
  // kept current by every drawing operation.
  bool hasMask() const { return !mask_.empty(); }
  void makeMask();
  int maskWordsPerRow() const { return maskPitch_; }
  const uint32_t* maskRow(int y) const {
    return mask_.data() + static_cast<size_t>(y) * maskPitch_;
  }

  // Marks r (already clipped) as drawn: counts a change and brings the mask up to date there.
  // Text drawing and other pixel writers outside this class call it after writing.
  void touched(const Rect& r);
  // The rows drawn on since the last call, [top, bottom), empty (top == bottom) when none: a
  // window shows a frame by uploading only those.
  void takeDrawnRows(int& top, int& bottom);
  // The same rows, left noted.
  void drawnRows(int& top, int& bottom) const {
    top = drawnTop_;
    bottom = drawnBottom_;
  }

  // Pause keeping: backup() copies the pixels aside, restore() copies them back and frees the
  // copy.
  // Exchanges this canvas's pixels, and the collision mask that describes them, with other's
  // (same size and format) by handing over the surfaces: no pixel is copied. Canvases that are
  // locked exchange their pixel bytes instead, so that their lock pointers stay valid.
  void exchangePixels(Canvas& other);

  void backup();
  void restore();
  bool hasBackup() const { return backup_ != nullptr; }

  // True when no pixel holds the mask colour: a masked blit from this canvas is then a plain
  // copy. Found by one scan, made only for a canvas used as a masked source a second time
  // without a change between (so a canvas drawn on between its blits is never scanned), and
  // kept until its pixels or its mask colour change.
  bool keyFree() const;

 private:
  void updateMask(const Rect& r);

  GraphicsDevice* device_;
  std::unique_ptr<platform::Surface> surface_;
  uint32_t changeCount_ = 0;
  std::unique_ptr<platform::Surface> backup_;
  int lockDepth_ = 0;
  int lockPitch_ = 0;
  uint8_t* lockPixels_ = nullptr;
  int maskPitch_ = 0;
  std::vector<uint32_t> mask_;
  Rect maskDirty_;  // the part of the mask that drawing has made stale (empty when none)
  int drawnTop_ = 0, drawnBottom_ = 0;  // rows drawn on since takeDrawnRows
  uint64_t generation_ = 0;  // counts every change of the pixels (never set from outside)
  mutable uint64_t maskedUse_ = ~uint64_t{0};  // generation at the last keyFree question
  mutable uint64_t keyScan_ = ~uint64_t{0};    // generation that keyFree_ was found for
  mutable uint32_t keyScanColour_ = 0;         // mask colour that keyFree_ was found for
  mutable bool keyFree_ = false;
  Rect size_;
  PixelFormat format_;
  Font* font_ = nullptr;
  Rect viewport_;
  int32_t originX_ = 0, originY_ = 0;
  int32_t handleX_ = 0, handleY_ = 0;
  uint32_t maskColour_ = 0;
  uint32_t colour_ = 0;
  uint32_t clsColour_ = 0;
};

}  // namespace kx
