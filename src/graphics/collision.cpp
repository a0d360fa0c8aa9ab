// Box and mask collision. Mask tests run a row and 32 pixels at a time: the other frame's words
// are shifted into the reference frame's word grid and ANDed with it.
#include "graphics/collision.h"

#include <algorithm>

#include "graphics/coords.h"

namespace kx {
namespace {

// Bits of a word for the positions [from, to) within it (0 = most significant bit).
inline uint32_t spanBits(int from, int to) {
  const uint32_t hi = from <= 0 ? ~0u : (from >= 32 ? 0u : ~0u >> from);
  const uint32_t lo = to >= 32 ? ~0u : (to <= 0 ? 0u : ~(~0u >> to));
  return hi & lo;
}

}  // namespace

Rect frameBox(const Canvas& frame, int32_t x, int32_t y) {
  const int64_t l = int64_t{x} - frame.handleX(), t = int64_t{y} - frame.handleY();
  return Rect{saturate32(l), saturate32(t), saturate32(l + frame.width()),
              saturate32(t + frame.height())};
}

bool rectsOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2,
                  int32_t w2, int32_t h2) {
  const int64_t X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
  return X2 < X1 + w1 && X1 < X2 + w2 && Y2 < Y1 + h1 && Y1 < Y2 + h2;
}

bool boxesOverlap(const Rect& a, const Rect& b) {
  if (!(a.left < b.right && b.left < a.right)) return false;
  return a.top < b.bottom && b.top < a.bottom;
}

bool framesCollide(Canvas& a, int32_t x1, int32_t y1, Canvas& b, int32_t x2, int32_t y2) {
  const Rect ba = frameBox(a, x1, y1), bb = frameBox(b, x2, y2);
  if (!boxesOverlap(ba, bb)) return false;
  a.makeMask();
  b.makeMask();
  // The box further left is the reference (a on a tie); the other lies shift pixels right.
  const bool aRef = ba.left <= bb.left;
  const Canvas& ref = aRef ? a : b;
  const Canvas& oth = aRef ? b : a;
  const Rect& rb = aRef ? ba : bb;
  const Rect& ob = aRef ? bb : ba;
  const int shift = ob.left - rb.left;
  const int ws = shift >> 5, bs = shift & 31;
  const int rx0 = shift, rx1 = std::min(rb.right, ob.right) - rb.left;  // reference columns
  const int top = std::max(rb.top, ob.top), bottom = std::min(rb.bottom, ob.bottom);
  const int w0 = rx0 >> 5, w1 = (rx1 - 1) >> 5;
  const int othWords = oth.maskWordsPerRow();
  for (int py = top; py < bottom; ++py) {
    const uint32_t* rr = ref.maskRow(py - rb.top);
    const uint32_t* orow = oth.maskRow(py - ob.top);
    for (int wi = w0; wi <= w1; ++wi) {
      // Other's pixels for reference positions [32 wi, 32 wi + 32) are its positions from
      // 32 wi - shift: word wi - ws shifted right by bs, with the low bits of the word before.
      const int oi = wi - ws;
      uint32_t o = (oi >= 0 && oi < othWords) ? orow[oi] >> bs : 0;
      if (bs && oi - 1 >= 0 && oi - 1 < othWords) o |= orow[oi - 1] << (32 - bs);
      uint32_t v = rr[wi] & o & spanBits(rx0 - wi * 32, rx1 - wi * 32);
      if (v) return true;
    }
  }
  return false;
}

bool frameRectCollide(Canvas& frame, int32_t x, int32_t y, const Rect& rect) {
  const Rect box = frameBox(frame, x, y);
  if (!boxesOverlap(box, rect)) return false;
  frame.makeMask();
  const int c0 = std::max(box.left, rect.left) - box.left;
  const int c1 = std::min(box.right, rect.right) - box.left;
  const int r0 = std::max(box.top, rect.top) - box.top;
  const int r1 = std::min(box.bottom, rect.bottom) - box.top;
  const int w0 = c0 >> 5, w1 = (c1 - 1) >> 5;
  for (int r = r0; r < r1; ++r) {
    const uint32_t* row = frame.maskRow(r);
    for (int wi = w0; wi <= w1; ++wi)
      if (row[wi] & spanBits(c0 - wi * 32, c1 - wi * 32)) return true;
  }
  return false;
}

}  // namespace kx
