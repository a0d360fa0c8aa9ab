// CopyRect's copy on canvases: every pixel of the destination rectangle that lies on both
// canvases takes its source pixel, nothing else changes, whatever edge the rectangle crosses;
// between two canvases and within one, overlapping rectangles included.
#include "extras/rect_copy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/canvas.h"
#include "platform/video/surface.h"

namespace kx {
namespace {

std::unique_ptr<Canvas> canvas(int w, int h, uint32_t seed) {
  auto c = std::make_unique<Canvas>(nullptr, platform::Surface::create(w, h, platform::kFormat32));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c->surface().set(x, y, seed + static_cast<uint32_t>(y * w + x));
  return c;
}

std::vector<uint32_t> pixels(const Canvas& c) {
  std::vector<uint32_t> out;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) out.push_back(c.surface().get(x, y));
  return out;
}

// What the copy must give, pixel by pixel from the destination's side: a destination pixel
// takes a source pixel when it lies in the destination rectangle and its source pixel lies on
// the source canvas; the source is read as it was before the copy.
std::vector<uint32_t> expected(const Canvas& src, const std::vector<uint32_t>& srcBefore,
                               const Canvas& dest, int sx, int sy, int w, int h, int dx, int dy) {
  std::vector<uint32_t> out = pixels(dest);
  for (int y = 0; y < dest.height(); ++y)
    for (int x = 0; x < dest.width(); ++x) {
      const long long fx = static_cast<long long>(x) - dx, fy = static_cast<long long>(y) - dy;
      if (fx < 0 || fy < 0 || fx >= w || fy >= h) continue;
      const long long px = fx + sx, py = fy + sy;
      if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) continue;
      out[static_cast<size_t>(y * dest.width() + x)] =
          srcBefore[static_cast<size_t>(py * src.width() + px)];
    }
  return out;
}

struct Case {
  int sx, sy, w, h, dx, dy;
  const char* what;
};

const Case kCases[] = {
    {1, 1, 3, 2, 4, 3, "wholly inside both"},
    {-2, 1, 4, 3, 1, 1, "source left edge"},
    {6, 1, 5, 2, 0, 0, "source right edge"},
    {2, -3, 2, 5, 0, 0, "source top edge"},
    {1, 4, 3, 6, 2, 0, "source bottom edge"},
    {0, 0, 4, 4, -3, 1, "destination left edge"},
    {0, 0, 4, 4, 8, 2, "destination right edge"},
    {0, 0, 4, 4, 1, -2, "destination top edge"},
    {0, 0, 4, 4, 1, 5, "destination bottom edge"},
    {-3, -3, 20, 20, -1, -1, "every edge at once"},
    {-2, 0, 4, 4, 2, -1, "source left, destination top"},
    {0, 0, 3, 3, 20, 0, "wholly off the destination"},
    {-10, 0, 5, 3, 0, 0, "wholly off the source"},
    {0, 0, 0, 5, 0, 0, "no width"},
    {1, 1, -3, 2, 0, 0, "negative width"},
    {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, "extreme values"},
    {-5, -5, INT32_MAX, INT32_MAX, INT32_MIN, 0, "extreme destination"},
};

TEST(CopyRect, BetweenTwoCanvasesClippedAtEveryEdge) {
  for (const Case& c : kCases) {
    auto src = canvas(9, 7, 0x1000);
    auto dest = canvas(10, 6, 0x9000);
    const std::vector<uint32_t> before = pixels(*src);
    const std::vector<uint32_t> want =
        expected(*src, before, *dest, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    copyRect(*src, c.sx, c.sy, c.w, c.h, *dest, c.dx, c.dy);
    EXPECT_EQ(pixels(*dest), want) << c.what;
    EXPECT_EQ(pixels(*src), before) << c.what;
  }
}

TEST(CopyRect, WithinOneCanvasOverlappingInEveryDirection) {
  const Case cases[] = {
      {0, 0, 5, 4, 2, 1, "down and right"}, {2, 1, 5, 4, 0, 0, "up and left"},
      {0, 2, 6, 3, 1, 0, "up and right"},   {1, 0, 6, 3, 0, 2, "down and left"},
      {1, 1, 4, 4, 1, 1, "onto itself"},    {0, 1, 8, 1, 1, 1, "along one row"},
      {-2, -1, 12, 9, 1, 2, "clipped"},
  };
  for (const Case& c : cases) {
    auto one = canvas(8, 6, 0x100);
    const std::vector<uint32_t> before = pixels(*one);
    const std::vector<uint32_t> want =
        expected(*one, before, *one, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    copyRect(*one, c.sx, c.sy, c.w, c.h, *one, c.dx, c.dy);
    EXPECT_EQ(pixels(*one), want) << c.what;
  }
}

TEST(CopyRect, IsSolidAndCountsAsDrawing) {
  auto src = canvas(4, 4, 0);  // pixel (0, 0) holds 0, the mask colour
  auto dest = canvas(4, 4, 0x500);
  const uint32_t changes = dest->changeCount();
  copyRect(*src, 0, 0, 2, 2, *dest, 0, 0);
  EXPECT_EQ(dest->surface().get(0, 0), 0u) << "the mask colour is copied too";
  EXPECT_GT(dest->changeCount(), changes);
  int top = 0, bottom = 0;
  dest->drawnRows(top, bottom);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 2);
}

TEST(CopyRect, ConvertsACanvasOfAnotherFormat) {
  auto src =
      std::make_unique<Canvas>(nullptr, platform::Surface::create(3, 3, platform::kFormat16));
  src->surface().set(1, 1, 0xF800);  // red in 5-6-5
  auto dest = canvas(3, 3, 0);
  copyRect(*src, 0, 0, 3, 3, *dest, 0, 0);
  EXPECT_EQ(dest->surface().get(1, 1), dest->format().toNative(src->format().toARGB(0xF800)));
  EXPECT_EQ(dest->surface().get(1, 1) & 0xFFFFFF, 0xF80000u);
  EXPECT_EQ(dest->surface().get(0, 0) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace kx
