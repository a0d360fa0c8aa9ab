// The transform: corner mapping for the new size, then inverse mapping of every destination
// pixel centre into the source, all in single precision. Sampling goes through ReadPixel, so
// points outside the source read its mask colour.
#include "graphics/transform.h"

#include <algorithm>
#include <cmath>

#include "platform/system/float_to_int.h"

namespace kx {
namespace {

// Blends the four pixels whose centres surround the point. Centres lie at .5, hence the half taken
// off: sx = 2.5 gives x0 = 2 and fx = 0, pixel 2 alone, while sx = 3.0 gives fx = 0.5, an even mix
// of pixels 2 and 3.
uint32_t bilinear(Canvas& src, float sx, float sy) {
  const float xs = sx - 0.5f, ys = sy - 0.5f;
  // Kept well inside the int range so that x0 + 1 cannot overflow; such points are outside
  // any canvas either way.
  const int32_t x0 = std::clamp(platform::floorSaturating(xs), -(1 << 30), 1 << 30);
  const int32_t y0 = std::clamp(platform::floorSaturating(ys), -(1 << 30), 1 << 30);
  const float fx = xs - static_cast<float>(x0), fy = ys - static_cast<float>(y0);
  const uint32_t p00 = src.readPixel(x0, y0);
  const uint32_t p10 = src.readPixel(x0 + 1, y0);
  const uint32_t p11 = src.readPixel(x0 + 1, y0 + 1);
  const uint32_t p01 = src.readPixel(x0, y0 + 1);
  uint32_t out = 0;
  // Red, green and blue are blended separately; the alpha byte of the result stays 0.
  for (int shift = 16; shift >= 0; shift -= 8) {
    const auto c = [shift](uint32_t p) { return static_cast<float>((p >> shift) & 0xFF); };
    // The added 0.5 makes the truncating cast below round to nearest; the clamp keeps full white,
    // 255.5, from passing 255.
    const float v = fx * fy * c(p11) + fy * (1 - fx) * c(p01) + fx * (1 - fy) * c(p10) +
                    (1 - fx) * (1 - fy) * c(p00) + 0.5f;
    out |= static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)) << shift;
  }
  return out;
}

}  // namespace

Canvas* transformCanvas(Canvas& source, const Matrix2& m, int32_t hx, int32_t hy, bool filter,
                        const CanvasMaker& make) {
  const float det = m.a * m.d - m.c * m.b;
  // NaN does not equal zero, so it takes the second test to reject it.
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  // The inverse matrix in Matrix2's own layout, used below to go from destination back to source.
  const float ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;

  const float fw = static_cast<float>(source.width()), fh = static_cast<float>(source.height());
  const float fhx = static_cast<float>(hx), fhy = static_cast<float>(hy);
  const float cx[4] = {-fhx, fw - fhx, fw - fhx, -fhx};
  const float cy[4] = {-fhy, -fhy, fh - fhy, fh - fhy};
  float lx = 0, hxm = 0, ly = 0, hym = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = m.a * cx[i] + m.c * cy[i], y = m.b * cx[i] + m.d * cy[i];
    if (i == 0 || x < lx) lx = x;
    if (i == 0 || x > hxm) hxm = x;
    if (i == 0 || y < ly) ly = y;
    if (i == 0 || y > hym) hym = y;
  }
  if (!std::isfinite(lx) || !std::isfinite(hxm) || !std::isfinite(ly) || !std::isfinite(hym))
    return nullptr;
  // Rounding outwards keeps partly covered edge pixels inside the new canvas.
  const float minxf = std::floor(lx), minyf = std::floor(ly);
  const float maxxf = std::ceil(hxm), maxyf = std::ceil(hym);
  const double nw = static_cast<double>(maxxf) - minxf, nh = static_cast<double>(maxyf) - minyf;
  // The size is checked before the casts to int and before make, so a rejected transform leaves no
  // canvas behind.
  if (nw < 1 || nh < 1 || nw > 65536 || nh > 65536) return nullptr;
  Canvas* out = make(static_cast<int>(nw), static_cast<int>(nh));
  if (!out) return nullptr;
  const int32_t minx = static_cast<int32_t>(minxf), miny = static_cast<int32_t>(minyf);
  // The handle point is the origin of the mapped coordinates. A 3 x 2 source about (0, 0) with a =
  // 0, b = 1, c = -1, d = 0 spans x -2 to 0 and y 0 to 3: a 2 x 3 canvas with handle (2, 0).
  out->setHandle(-minx, -miny);
  out->setMaskColour(source.maskColour());

  source.lock();
  out->lock();
  for (int i = 0; i < out->height(); ++i) {
    const float v = minyf + 0.5f + static_cast<float>(i);
    for (int j = 0; j < out->width(); ++j) {
      const float u = minxf + 0.5f + static_cast<float>(j);
      // Adding the handle returns to source coordinates. In that 3 x 2 example, destination pixel
      // (0, 0) has u = -1.5 and v = 0.5, giving sx = 0.5 and sy = 1.5, source pixel (0, 1).
      const float sx = ia * u + ic * v + fhx;
      const float sy = ib * u + id * v + fhy;
      const uint32_t colour =
          filter ? bilinear(source, sx, sy)
                 : source.readPixel(platform::floorSaturating(sx), platform::floorSaturating(sy));
      out->writePixel(j, i, colour);
    }
  }
  out->unlock();
  source.unlock();
  return out;
}

}  // namespace kx
