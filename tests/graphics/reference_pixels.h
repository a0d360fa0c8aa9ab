// Straightforward reference versions of pixel routines that the surfaces implement with faster
// code: the randomised tests compare the two pixel for pixel, the benchmarks time them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/video/surface.h"

namespace kx::reference {

inline void putPixel(platform::Surface& s, int x, int y, uint32_t native) {
  uint8_t* p = s.row(y) + x * s.bytesPerPixel();
  std::memcpy(p, &native, static_cast<size_t>(s.bytesPerPixel()));
}

inline __int128 floorDiv(__int128 a, __int128 b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The line rule worked out afresh for every step in 128 bits: along the major axis each step
// lights the pixel nearest the exact line, a tie going to the smaller minor coordinate; the end
// point is not drawn; only pixels inside clip (within the surface) are written.
inline void line(platform::Surface& s, int x1, int y1, int x2, int y2, platform::SurfaceRect clip,
                 uint32_t native) {
  clip.left = std::max(clip.left, 0);
  clip.top = std::max(clip.top, 0);
  clip.right = std::min(clip.right, s.width());
  clip.bottom = std::min(clip.bottom, s.height());
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  const bool xMajor = adx >= ady;
  const int64_t steps = xMajor ? adx : ady;
  const int64_t major0 = xMajor ? x1 : y1, minor0 = xMajor ? y1 : x1;
  const int64_t dmaj = xMajor ? dx : dy, dmin = xMajor ? dy : dx;
  const int64_t dir = dmaj < 0 ? -1 : 1;
  // Only the steps whose major coordinate lies inside the clip are visited.
  const int64_t lo = xMajor ? clip.left : clip.top, hi = xMajor ? clip.right : clip.bottom;
  int64_t first = 0, last = steps - 1;
  if (dir > 0) {
    first = std::max(first, lo - major0);
    last = std::min(last, hi - 1 - major0);
  } else {
    first = std::max(first, major0 - (hi - 1));
    last = std::min(last, major0 - lo);
  }
  for (int64_t i = first; i <= last; ++i) {
    const int64_t maj = major0 + dir * i;
    const __int128 num =
        2 * (static_cast<__int128>(minor0) * steps + static_cast<__int128>(i) * dmin) - steps;
    const int64_t min = static_cast<int64_t>(-floorDiv(-num, 2 * static_cast<__int128>(steps)));
    const int64_t x = xMajor ? maj : min, y = xMajor ? min : maj;
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
    putPixel(s, static_cast<int>(x), static_cast<int>(y), native);
  }
}

// A plain Bresenham line with the same pixels for lines inside the surface (the yardstick of
// the line benchmark).
inline void bresenham32(platform::Surface& s, int x1, int y1, int x2, int y2, uint32_t native) {
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  bool xMajor = dx >= dy;
  int steps = xMajor ? dx : dy;
  int err = 0;
  int x = x1, y = y1;
  const int pitch = s.pitch() / 4;
  auto* p = reinterpret_cast<uint32_t*>(s.pixels());
  for (int i = 0; i < steps; ++i) {
    p[y * pitch + x] = native;
    if (xMajor) {
      x += sx;
      err += 2 * dy;
      if (err > dx) {
        y += sy;
        err -= 2 * dx;
      }
    } else {
      y += sy;
      err += 2 * dx;
      if (err > dy) {
        x += sx;
        err -= 2 * dy;
      }
    }
  }
}

}  // namespace kx::reference
