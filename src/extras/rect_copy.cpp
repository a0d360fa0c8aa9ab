// CopyRect's copy over the canvases' surfaces.
#include "extras/rect_copy.h"

#include <algorithm>
#include <memory>

#include "graphics/canvas.h"

namespace kx {

void copyRect(Canvas& src, int32_t srcX, int32_t srcY, int32_t width, int32_t height, Canvas& dest,
              int32_t destX, int32_t destY) {
  // In 64 bits: a left or top side cut off either canvas moves both rectangles' sides, then
  // the size is cut to what both canvases hold beyond them.
  int64_t sx = srcX, sy = srcY, dx = destX, dy = destY, w = width, h = height;
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min({w, src.width() - sx, dest.width() - dx});
  h = std::min({h, src.height() - sy, dest.height() - dy});
  if (w <= 0 || h <= 0) return;
  const Rect s{static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(sx + w),
               static_cast<int32_t>(sy + h)};
  const Rect d{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dx + w),
               static_cast<int32_t>(dy + h)};
  platform::Surface& from = src.surface();
  platform::Surface& to = dest.surface();
  if (from.format() == to.format()) {
    to.copy(from, s.left, s.top, s.width(), s.height(), d.left, d.top);
  } else {
    // Canvases of one device share a format; a foreign one is converted through ARGB, read
    // whole first so that nothing is read after it was written.
    auto tmp = platform::Surface::create(s.width(), s.height(), to.format());
    if (!tmp) return;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        tmp->set(x, y,
                 dest.format().toNative(src.format().toARGB(from.get(s.left + x, s.top + y))));
    to.copy(*tmp, 0, 0, s.width(), s.height(), d.left, d.top);
  }
  dest.touched(d);
}

}  // namespace kx
