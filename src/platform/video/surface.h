// Display surfaces: pixel buffers in 16-bit (5-6-5), 24-bit and 32-bit formats described by their
// channel masks, with our own fill, copy, colour-key copy and one-pixel line. The pixels live in
// ordinary memory (not the low window); only canvases that wrap a surface carry handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kx::platform {

// Bits per pixel and the channel masks of a surface's pixels. An empty mask means the format has
// no such channel (every format here has a = 0: no alpha channel).
struct PixelFormatDesc {
  int depth;
  uint32_t r, g, b, a;
};

inline constexpr PixelFormatDesc kFormat16{16, 0xF800, 0x07E0, 0x001F, 0};
inline constexpr PixelFormatDesc kFormat24{24, 0xFF0000, 0x00FF00, 0x0000FF, 0};
inline constexpr PixelFormatDesc kFormat32{32, 0xFF0000, 0x00FF00, 0x0000FF, 0};

// The format a display of the given depth uses: 16 (5-6-5), 24 or 32 bits; any other depth gives
// the 32-bit format.
const PixelFormatDesc& formatForDepth(int depth);

bool operator==(const PixelFormatDesc& x, const PixelFormatDesc& y);

// A half-open rectangle: left <= x < right, top <= y < bottom.
struct SurfaceRect {
  int left, top, right, bottom;
};

class Surface {
 public:
  // A surface of w x h pixels in the given format (depth 16, 24 or 32), its pixels zeroed. Null
  // when the size is not positive, the format is not one of those depths, or memory runs out.
  // `Pages::Lazy` leaves a large block's pages to come in as they are first written (a display's
  // buffers: shown black, or replaced, before anything is drawn on them).
  enum class Pages { Populated, Lazy };
  static std::unique_ptr<Surface> create(int w, int h, const PixelFormatDesc& format,
                                         Pages pages = Pages::Populated);
  // A second surface over owner's pixels (same size, format and pitch) that leaves them to the
  // owner, which must outlive it: the front and back buffers of a window share one surface.
  static std::unique_ptr<Surface> shareOf(Surface& owner);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const PixelFormatDesc& format() const { return format_; }
  int bytesPerPixel() const { return bytes_; }
  // Row distance in bytes (a multiple of 4) and the first pixel of row 0.
  int pitch() const { return pitch_; }
  uint8_t* pixels() { return pixels_; }
  const uint8_t* pixels() const { return pixels_; }
  uint8_t* row(int y) { return pixels_ + static_cast<ptrdiff_t>(y) * pitch_; }
  const uint8_t* row(int y) const { return pixels_ + static_cast<ptrdiff_t>(y) * pitch_; }

  // Whole-surface lock: returns the pixel pointer and stores the pitch. Locks nest; the pixels
  // stay valid while the surface exists, so a lock never fails.
  uint8_t* lock(int& pitch);
  void unlock();
  int lockCount() const { return locks_; }

  // Raw pixel access in this surface's storage (16: two bytes, 24: three bytes, 32: four bytes,
  // all little-endian). No bounds check: the caller passes coordinates inside the surface.
  uint32_t get(int x, int y) const;
  void set(int x, int y, uint32_t native);

  // Fills r (clipped to the surface) with a native colour.
  void fill(SurfaceRect r, uint32_t native);

  // Copies the w x h rectangle at (sx, sy) of src to (dx, dy) of this surface. Both rectangles
  // must lie inside their surfaces and both surfaces must share one format. Copying a surface
  // onto itself behaves as if the whole source were read before writing.
  void copy(const Surface& src, int sx, int sy, int w, int h, int dx, int dy);
  // The same, leaving out source pixels whose stored value equals key.
  void copyKeyed(const Surface& src, int sx, int sy, int w, int h, int dx, int dy, uint32_t key);

  // A one-pixel line from (x1, y1) towards (x2, y2) in a native colour, choosing its pixels with
  // the midpoint rule of the classic Windows line: the end point itself is not drawn, so a line
  // whose ends coincide draws nothing. Only pixels inside clip (itself clipped to the surface)
  // are written.
  void line(int x1, int y1, int x2, int y2, SurfaceRect clip, uint32_t native);

  // A copy of the whole surface (same size and format), for keeping pixels across a pause; null
  // when memory runs out.
  std::unique_ptr<Surface> duplicate() const;
  // Copies every pixel of other (same size and format) into this surface.
  void copyAll(const Surface& other);
  // Whether any pixel has this native value, compared as the keyed copy compares.
  bool holds(uint32_t native) const;

 private:
  Surface(int w, int h, const PixelFormatDesc& format, int pitch, uint8_t* pixels);

  int width_;
  int height_;
  PixelFormatDesc format_;
  int bytes_;
  int pitch_;
  uint8_t* pixels_;
  int locks_ = 0;
  bool owns_ = true;   // false for a surface made by shareOf
  size_t mapped_ = 0;  // bytes mapped for the pixels; 0 when they came from the heap
};

}  // namespace kx::platform
