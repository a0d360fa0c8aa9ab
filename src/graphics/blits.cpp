// Tiling: the grid is anchored at the point where a blit at (x, y) would put the frame's corner,
// and covers the viewport with one spare column and row before it.
#include "graphics/blits.h"

namespace kx {

void tileCanvas(Canvas& dst, Canvas& frame, int32_t x, int32_t y, bool solid) {
  const int64_t w = frame.width(), h = frame.height();
  const Rect& vp = dst.viewport();
  const int64_t vw = vp.width(), vh = vp.height();
  if (vw <= 0 || vh <= 0) return;
  const int64_t bx = int64_t{vp.left} - dst.originX() + frame.handleX();
  const int64_t by = int64_t{vp.top} - dst.originY() + frame.handleY();
  const int64_t ex = x - bx >= 0 ? (x - bx) % w : w - ((bx - x) % w);
  const int64_t ey = y - by >= 0 ? (y - by) % h : h - ((by - y) % h);
  for (int64_t ty = -h; ty < vh; ty += h)
    for (int64_t tx = -w; tx < vw; tx += w)
      dst.blit(static_cast<int32_t>(bx + ex + tx), static_cast<int32_t>(by + ey + ty), frame, 0, 0,
               static_cast<int32_t>(w), static_cast<int32_t>(h), solid);
}

}  // namespace kx
