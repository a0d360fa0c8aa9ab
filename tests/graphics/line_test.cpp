// The surface line against the reference rule: random lines of every slope and direction, with
// end points inside, across and far outside the surface and clip rectangles, in every depth,
// must light exactly the same pixels.
#include <gtest/gtest.h>

#include <random>

#include "graphics/reference_pixels.h"
#include "platform/video/surface.h"

namespace kx {
namespace {

using platform::Surface;
using platform::SurfaceRect;

bool samePixels(const Surface& a, const Surface& b) {
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width() * a.bytesPerPixel())))
      return false;
  return true;
}

TEST(SurfaceLine, MatchesTheReferenceRuleOnRandomLines) {
  std::mt19937 rng(1234);
  struct Range {
    int lo, hi;
  };
  // Ends near the surface, a little outside it, and near the limits of the int range.
  const Range ranges[] = {
      {-5, 70}, {-300, 300}, {INT32_MIN / 2, INT32_MAX / 2}, {INT32_MIN + 1, INT32_MAX}};
  for (int depth : {16, 24, 32}) {
    auto fast = Surface::create(64, 48, platform::formatForDepth(depth));
    auto slow = Surface::create(64, 48, platform::formatForDepth(depth));
    for (int n = 0; n < 4000; ++n) {
      const Range& r = ranges[n % 4];
      std::uniform_int_distribution<int> coord(r.lo, r.hi);
      int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
      // Shallow and exact diagonals too, where the ends are near enough not to overflow.
      if (n % 4 < 2 && n % 5 == 0) y2 = y1 + (x2 - x1) / 2;
      if (n % 4 < 2 && n % 7 == 0) y2 = y1 + (x2 > x1 ? x2 - x1 : x1 - x2);
      std::uniform_int_distribution<int> cx(-10, 70), cy(-10, 58);
      SurfaceRect clip{cx(rng), cy(rng), cx(rng), cy(rng)};
      if (n % 3 == 0) clip = {0, 0, 64, 48};
      uint32_t colour = static_cast<uint32_t>(n) * 2654435761u;
      if (depth == 16) colour &= 0xFFFF;
      if (depth == 24) colour &= 0xFFFFFF;
      fast->line(x1, y1, x2, y2, clip, colour);
      reference::line(*slow, x1, y1, x2, y2, clip, colour);
      ASSERT_TRUE(samePixels(*fast, *slow))
          << "depth " << depth << " line " << x1 << "," << y1 << " -> " << x2 << "," << y2
          << " clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
    }
  }
}

}  // namespace
}  // namespace kx
