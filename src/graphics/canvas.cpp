// Canvas: rectangle clipping, the primitives, blit, pixel access with nested locks, collision
// mask upkeep and pause backup. Coordinates are added in 64 bits and saturated to 32, so
// extreme program values clip instead of wrapping.
#include "graphics/canvas.h"

#include <algorithm>
#include <cmath>

#include "graphics/coords.h"
#include "graphics/graphics_device.h"
#include "platform/system/float_to_int.h"

namespace kx {
namespace {

// A rectangle from a corner and a size, saturated. Inlined, as every blit makes two.
[[gnu::always_inline]] inline Rect boxOf(int64_t x, int64_t y, int64_t w, int64_t h) {
  // The far sides are added before saturating: x = 2147483640 with w = 100 gives right =
  // 2147483647 instead of a negative number. The box is then narrower than w, which blit has to
  // check for.
  return Rect{saturate32(x), saturate32(y), saturate32(x + w), saturate32(y + h)};
}

platform::SurfaceRect toSurface(const Rect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Sides are half-open, so rectangles that merely touch share no pixel and count as apart. An empty
// clip is not tested for itself: an r that spans it passes and is clamped to no size, so callers
// must cope with an empty result.
[[gnu::always_inline]] inline bool emptyTest(const Rect& clip, const Rect& r) {
  return r.right <= r.left || r.bottom <= r.top || r.left >= clip.right || r.right <= clip.left ||
         r.top >= clip.bottom || r.bottom <= clip.top;
}

// With clip columns 0 to 100, r from -10 to 30 and other from 5 to 45, r becomes 0 to 30 and other
// 15 to 45: both lose the same 10 columns on the same side.
[[gnu::always_inline]] inline bool clipPairOf(const Rect& clip, Rect& r, Rect& other) {
  if (emptyTest(clip, r)) return false;
  if (r.left < clip.left) other.left += clip.left - r.left, r.left = clip.left;
  if (r.top < clip.top) other.top += clip.top - r.top, r.top = clip.top;
  if (r.right > clip.right) other.right -= r.right - clip.right, r.right = clip.right;
  if (r.bottom > clip.bottom) other.bottom -= r.bottom - clip.bottom, r.bottom = clip.bottom;
  return true;
}

}  // namespace

bool intersectRect(const Rect& clip, Rect& r) {
  if (emptyTest(clip, r)) return false;
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  return true;
}

bool clipPair(const Rect& clip, Rect& r, Rect& other) {
  return clipPairOf(clip, r, other);
}

// Members are initialised in the order the class declares them. size_ and format_ read surface_,
// and viewport_ copies size_, so those declarations must keep their order. The surface must not be
// null.
Canvas::Canvas(GraphicsDevice* device, std::unique_ptr<platform::Surface> surface)
    : device_(device),
      surface_(std::move(surface)),
      size_{0, 0, surface_->width(), surface_->height()},
      format_(surface_->format()),
      font_(device ? device->defaultFont() : nullptr),
      viewport_(size_) {
  // Drawing starts in white, while the clear and mask colours start from ARGB 0. The values go
  // through format_, so they are stored as this surface holds them.
  colour_ = format_.toNative(0xFFFFFFFF);
  clsColour_ = format_.toNative(0);
  maskColour_ = format_.toNative(0);
}

// Open locks are released while surface_ still exists, since the outermost unlock calls into it.
Canvas::~Canvas() {
  while (lockDepth_ > 0) unlock();
}

// Clamping to size_ keeps the viewport inside the canvas. The pixel calls and primitives rely on
// that: whatever passes the viewport test is also inside the surface.
void Canvas::setViewport(const Rect& r) {
  Rect v = r;
  if (!intersectRect(size_, v)) v = Rect{};
  viewport_ = v;
}

void Canvas::lock() {
  if (++lockDepth_ == 1) lockPixels_ = surface_->lock(lockPitch_);
}

void Canvas::unlock() {
  if (lockDepth_ <= 0) return;
  if (--lockDepth_ == 0) {
    surface_->unlock();
    // Cleared so that lockedPixels() does not hand out a pointer from a lock that has ended.
    lockPixels_ = nullptr;
    lockPitch_ = 0;
  }
}

uint32_t Canvas::readPixel(int32_t x, int32_t y) {
  // Added in 64 bits, as x plus the origin can pass the 32-bit range. After the viewport test the
  // sums fit an int again.
  const int64_t px = int64_t{x} + originX_, py = int64_t{y} + originY_;
  if (px < viewport_.left || px >= viewport_.right || py < viewport_.top || py >= viewport_.bottom)
    return format_.toARGB(maskColour_);
  // Locks nest, so this works whether or not the program already holds the buffer locked.
  lock();
  const uint32_t v = surface_->get(static_cast<int>(px), static_cast<int>(py));
  unlock();
  return format_.toARGB(v);
}

void Canvas::writePixel(int32_t x, int32_t y, uint32_t argb) {
  const int64_t px = int64_t{x} + originX_, py = int64_t{y} + originY_;
  if (px < viewport_.left || px >= viewport_.right || py < viewport_.top || py >= viewport_.bottom)
    return;
  lock();
  surface_->set(static_cast<int>(px), static_cast<int>(py), format_.toNative(argb));
  unlock();
  touched(Rect{static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(px + 1),
               static_cast<int32_t>(py + 1)});
}

uint32_t Canvas::readPixelFast(int32_t x, int32_t y) const {
  return format_.toARGB(surface_->get(x, y));
}

void Canvas::writePixelFast(int32_t x, int32_t y, uint32_t argb) {
  surface_->set(x, y, format_.toNative(argb));
  // The fast write still reports its pixel, or the collision mask and the drawn rows would miss
  // it.
  touched(Rect{x, y, x + 1, y + 1});
}

// Clears the viewport, not the whole canvas, and ignores the origin.
void Canvas::cls() {
  surface_->fill(toSurface(viewport_), clsColour_);
  touched(viewport_);
}

void Canvas::clsNew() {
  if (clsColour_ != 0) {
    cls();
    return;
  }
  touched(viewport_);
}

void Canvas::plot(int32_t x, int32_t y) {
  const int64_t px = int64_t{x} + originX_, py = int64_t{y} + originY_;
  if (px < viewport_.left || px >= viewport_.right || py < viewport_.top || py >= viewport_.bottom)
    return;
  const Rect r{static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(px + 1),
               static_cast<int32_t>(py + 1)};
  surface_->fill(toSurface(r), colour_);
  touched(r);
}

void Canvas::line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t ax = saturate32(int64_t{x1} + originX_), ay = saturate32(int64_t{y1} + originY_);
  const int32_t bx = saturate32(int64_t{x2} + originX_), by = saturate32(int64_t{y2} + originY_);
  // Both end points belong to the line but the box is half-open, hence the added 1: a vertical
  // line at x = 5 gets columns 5 to 6, where without it the box would be empty and the line
  // dropped.
  Rect box{std::min(ax, bx), std::min(ay, by), saturate32(int64_t{std::max(ax, bx)} + 1),
           saturate32(int64_t{std::max(ay, by)} + 1)};
  if (!intersectRect(viewport_, box)) return;
  // The end points go in unclipped, with the box as the clip, so cutting the line at the viewport
  // does not change its slope.
  surface_->line(ax, ay, bx, by, toSurface(box), colour_);
  touched(box);
}

void Canvas::rect(int32_t x, int32_t y, int32_t width, int32_t height, bool solid) {
  const int64_t px = int64_t{x} + originX_, py = int64_t{y} + originY_;
  Rect box = boxOf(px, py, width, height);
  if (!intersectRect(viewport_, box)) return;
  if (solid) {
    surface_->fill(toSurface(box), colour_);
  } else {
    // Edges are built from the unclipped position and clipped one by one. An outline that runs off
    // the viewport therefore loses that edge instead of getting a false one along the border. With
    // px = 5 and width 10 the right edge is column 14.
    const Rect edges[4] = {
        boxOf(px, py, width, 1),               // top
        boxOf(px, py, 1, height),              // left
        boxOf(px + width - 1, py, 1, height),  // right
        boxOf(px, py + height - 1, width, 1),  // bottom
    };
    for (Rect e : edges)
      if (intersectRect(viewport_, e)) surface_->fill(toSurface(e), colour_);
  }
  touched(box);
}

void Canvas::oval(int32_t x, int32_t y, int32_t width, int32_t height, bool solid) {
  const int32_t px = saturate32(int64_t{x} + originX_), py = saturate32(int64_t{y} + originY_);
  const Rect whole = boxOf(px, py, width, height);
  Rect c = whole;
  if (!intersectRect(viewport_, c)) return;

  // The span of row r runs from L to R (exclusive), computed in single precision.
  const float ry = static_cast<float>(height) * 0.5f;
  // height is above zero here: an empty box has already returned, so the division is defined.
  const float k = static_cast<float>(width) / static_cast<float>(height);
  // A 10 x 10 oval at (0, 0) has ry = 5, cx = 5.5 and cy = 4.5. Row 0 has dx of about 2.18, so L =
  // 3 and R = 7; row 4 has dx of about 4.97, so L = 0 and R = 10, the full width.
  const float cx = (static_cast<float>(width) * 0.5f + static_cast<float>(px)) + 0.5f;
  const float cy = static_cast<float>(py) + ry - 0.5f;
  auto span = [&](int32_t r, int32_t& L, int32_t& R) {
    const float dy = static_cast<float>(r) - cy;
    const float q = ry * ry - dy * dy;
    // Rounding can take q just below zero at the outermost rows; the clamp keeps the square root
    // from giving NaN.
    const float dx = std::sqrt(q > 0.0f ? q : 0.0f) * k;
    L = platform::floorSaturating(cx - dx);
    R = platform::floorSaturating(cx + dx);
  };
  const Rect& vp = viewport_;
  // Ends are 64-bit because L + 1 and R - 1 may step past a saturated 32-bit value. Pieces with no
  // width are dropped by intersectRect.
  auto fillPiece = [&](int64_t l, int32_t r, int64_t rr) {
    Rect piece{saturate32(l), r, saturate32(rr), saturate32(int64_t{r} + 1)};
    if (intersectRect(vp, piece)) surface_->fill(toSurface(piece), colour_);
  };

  if (solid) {
    for (int32_t r = c.top; r < c.bottom; ++r) {
      int32_t L, R;
      span(r, L, R);
      if (L < R && L < vp.right && R > vp.left)
        surface_->fill({std::max(L, vp.left), r, std::min(R, vp.right), r + 1}, colour_);
    }
  } else {
    // Each row joins its span ends to the previous row's with at least one pixel per side; the
    // first row of each half, from the top down and from the bottom up, draws its whole span.
    const int32_t pc = platform::truncateSaturating(cx);
    const int32_t mid = platform::floorSaturating(cy);
    // Starting both at the centre column makes the first row whole. In the 10 x 10 oval, row 0
    // draws 3 to 5 and 5 to 7; row 1, with L = 1 and R = 9, draws only 1 to 3 and 7 to 9.
    int32_t prevL = pc, prevR = pc;
    // When the top is cut off, the loop starts one row above the visible part. That row is clipped
    // away, but it gives the first visible row real ends to join; otherwise that row would be
    // drawn as a solid bar.
    for (int64_t r = c.top > whole.top ? int64_t{c.top} - 1 : c.top; r <= mid; ++r) {
      if (r >= vp.bottom) break;  // later rows lie below the viewport
      int32_t L, R;
      span(static_cast<int32_t>(r), L, R);
      fillPiece(L, static_cast<int32_t>(r), std::max<int64_t>(prevL, int64_t{L} + 1));
      fillPiece(std::min<int64_t>(prevR, int64_t{R} - 1), static_cast<int32_t>(r), R);
      prevL = L, prevR = R;
    }
    prevL = prevR = pc;
    // Mirrors the upper half, with c.bottom as the hidden starting row when the bottom is cut off.
    // Stopping above mid keeps the middle row from being drawn twice.
    for (int64_t r = c.bottom < whole.bottom ? c.bottom : int64_t{c.bottom} - 1; r > mid; --r) {
      if (r < vp.top) break;  // earlier rows lie above the viewport
      int32_t L, R;
      span(static_cast<int32_t>(r), L, R);
      fillPiece(L, static_cast<int32_t>(r), std::max<int64_t>(prevL, int64_t{L} + 1));
      fillPiece(std::min<int64_t>(prevR, int64_t{R} - 1), static_cast<int32_t>(r), R);
      prevL = L, prevR = R;
    }
  }
  touched(c);
}

void Canvas::fill(const Rect& r, uint32_t argb) {
  Rect box = r;
  if (!intersectRect(viewport_, box)) return;
  surface_->fill(toSurface(box), format_.toNative(argb));
  touched(box);
}

void Canvas::blit(int32_t x, int32_t y, Canvas& source, int32_t sx, int32_t sy, int32_t w,
                  int32_t h, bool solid) {
  // The source's handle is subtracted, so (x, y) is where the handle point of the source lands.
  Rect d =
      boxOf(int64_t{x} + originX_ - source.handleX_, int64_t{y} + originY_ - source.handleY_, w, h);
  Rect s = boxOf(sx, sy, w, h);
  // The first clip trims the target to the viewport and the source with it; the second does the
  // reverse for the source's bounds. A 32-wide frame drawn at x = -8 ends as target columns 0 to
  // 24 and source columns 8 to 32.
  if (!clipPairOf(viewport_, d, s)) return;
  if (!clipPairOf(source.size_, s, d)) return;
  const int cw = s.width(), ch = s.height();
  // Saturation can shorten one rectangle more than the other, and an empty viewport can leave no
  // size; unequal or empty pairs are not copied.
  if (cw <= 0 || ch <= 0 || d.width() != cw || d.height() != ch) return;
  platform::Surface& src = *source.surface_;
  if (src.format() == surface_->format()) {
    // solid is tested first, so solid blits do not count as masked uses in keyFree.
    if (solid || source.keyFree())
      surface_->copy(src, s.left, s.top, cw, ch, d.left, d.top);
    else
      surface_->copyKeyed(src, s.left, s.top, cw, ch, d.left, d.top, source.maskColour_);
  } else {
    // Canvases of one device share a format; a foreign source is converted through ARGB.
    auto tmp = platform::Surface::create(cw, ch, surface_->format());
    if (!tmp) return;
    for (int j = 0; j < ch; ++j)
      for (int i = 0; i < cw; ++i) {
        const uint32_t v = src.get(s.left + i, s.top + j);
        tmp->set(i, j, format_.toNative(source.format_.toARGB(v)));
      }
    if (solid) {
      surface_->copy(*tmp, 0, 0, cw, ch, d.left, d.top);
    } else {
      // Keep the key test on the source's own stored values.
      for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
          if (src.get(s.left + i, s.top + j) != source.maskColour_)
            surface_->set(d.left + i, d.top + j, tmp->get(i, j));
    }
  }
  touched(d);
}

// The first call builds the whole mask, so drawing done before it needs no record; later calls
// redo only the stale rectangle. The pitch rounds up to whole words: a width of 33 takes 2 words
// per row.
void Canvas::makeMask() {
  if (mask_.empty()) {
    maskPitch_ = (width() + 31) / 32;
    mask_.assign(static_cast<size_t>(maskPitch_) * height(), 0);
    updateMask(size_);
  } else if (maskDirty_.left < maskDirty_.right) {
    updateMask(maskDirty_);
  }
  maskDirty_ = Rect{};
}

void Canvas::takeDrawnRows(int& top, int& bottom) {
  top = drawnTop_;
  bottom = drawnBottom_;
  drawnTop_ = drawnBottom_ = 0;
}

// generation_ must rise with every pixel change, because keyFree trusts its kept answer while the
// number stays the same. A writer that skips this call could have its mask-coloured pixels copied
// as solid.
void Canvas::touched(const Rect& r) {
  ++changeCount_;
  ++generation_;
  if (r.top < r.bottom && r.left < r.right) {
    // Equal values mean no rows are noted. Merging with them would pull the top to 0, turning rows
    // 50 to 60 into 0 to 60.
    if (drawnTop_ == drawnBottom_) {
      drawnTop_ = r.top;
      drawnBottom_ = r.bottom;
    } else {
      drawnTop_ = std::min(drawnTop_, r.top);
      drawnBottom_ = std::max(drawnBottom_, r.bottom);
    }
  }
  // Drawing only notes where the mask went stale; the next collision test brings it up to date.
  if (mask_.empty() || r.left >= r.right || r.top >= r.bottom) return;
  if (maskDirty_.left >= maskDirty_.right) {
    maskDirty_ = r;
  } else {
    // One bounding box holds all stale areas. Two small, distant drawings make the mask work over
    // everything between them, which costs time but does not change the result.
    maskDirty_.left = std::min(maskDirty_.left, r.left);
    maskDirty_.top = std::min(maskDirty_.top, r.top);
    maskDirty_.right = std::max(maskDirty_.right, r.right);
    maskDirty_.bottom = std::max(maskDirty_.bottom, r.bottom);
  }
}

void Canvas::updateMask(const Rect& area) {
  Rect r = area;
  if (!intersectRect(size_, r)) return;
  // Pixels equal the mask colour exactly when their channel bits agree with it.
  const platform::PixelFormatDesc& f = surface_->format();
  // Bits that belong to no channel are removed from both sides of the comparison, so their
  // contents cannot make a pixel differ from the key.
  const uint32_t bits = f.r | f.g | f.b | f.a;
  const uint32_t key = maskColour_ & bits;
  const int w = width();
  // The area is widened to whole words because each word is rewritten in full: columns 40 to 50
  // redo word 1, which is columns 32 to 63.
  const int w0 = r.left / 32, w1 = (r.right + 31) / 32;
  lock();
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* out = mask_.data() + static_cast<size_t>(y) * maskPitch_;
    for (int wi = w0; wi < w1; ++wi) {
      uint32_t word = 0;
      // Column 40 is bit 31 - 8 = 23 of word 1. The last word of a row may stop early at w; its
      // remaining bits stay 0 and so cannot collide.
      const int x0 = wi * 32, x1 = std::min(x0 + 32, w);
      if (surface_->bytesPerPixel() == 4) {
        const auto* p = reinterpret_cast<const uint32_t*>(surface_->row(y)) + x0;
        for (int xx = x0; xx < x1; ++xx, ++p)
          word |= static_cast<uint32_t>((*p & bits) != key) << (31 - (xx - x0));
      } else {
        for (int xx = x0; xx < x1; ++xx)
          word |= static_cast<uint32_t>((surface_->get(xx, y) & bits) != key) << (31 - (xx - x0));
      }
      out[wi] = word;
    }
  }
  unlock();
}

void Canvas::exchangePixels(Canvas& other) {
  // Surfaces change hands only when neither canvas is locked, since a held lock pointer would
  // otherwise point into the other canvas's pixels.
  if (lockDepth_ == 0 && other.lockDepth_ == 0) {
    std::swap(surface_, other.surface_);
  } else {
    platform::Surface& a = *surface_;
    platform::Surface& b = *other.surface_;
    // Only the pixel bytes of each row are exchanged, each row found through its own surface, so
    // the two pitches need not agree. Size and format must.
    const size_t rowBytes = static_cast<size_t>(a.width()) * a.bytesPerPixel();
    for (int y = 0; y < a.height(); ++y) std::swap_ranges(a.row(y), a.row(y) + rowBytes, b.row(y));
  }
  // The keyFree answers stay behind with their canvases while the pixels move, so both generations
  // rise to make those answers void.
  ++generation_;
  ++other.generation_;
  std::swap(mask_, other.mask_);
  std::swap(maskPitch_, other.maskPitch_);
  std::swap(maskDirty_, other.maskDirty_);
  std::swap(drawnTop_, other.drawnTop_);
  std::swap(drawnBottom_, other.drawnBottom_);
}

void Canvas::backup() {
  backup_ = surface_->duplicate();
}

// Does nothing without a backup. The new generation makes keyFree drop an answer found for the
// pixels being replaced.
void Canvas::restore() {
  if (!backup_) return;
  surface_->copyAll(*backup_);
  backup_.reset();
  ++generation_;
}

// False may also mean not yet known, which only costs a keyed copy. At generation 7 the first
// question notes 7 and returns false, the second scans, and later ones reuse the answer until a
// drawing makes it 8. A changed mask colour also forces a new scan.
bool Canvas::keyFree() const {
  if (keyScan_ == generation_ && keyScanColour_ == maskColour_) return keyFree_;
  if (maskedUse_ != generation_) {
    maskedUse_ = generation_;
    return false;
  }
  keyScan_ = generation_;
  keyScanColour_ = maskColour_;
  keyFree_ = !surface_->holds(maskColour_);
  return keyFree_;
}

}  // namespace kx
