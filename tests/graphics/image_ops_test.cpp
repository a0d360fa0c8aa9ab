// Tiling, collision and transforms on free-standing canvases, plus the pure overlap command.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "graphics/blits.h"
#include "graphics/canvas.h"
#include "graphics/collision.h"
#include "graphics/pixels_support.h"
#include "graphics/transform.h"

using kx::Canvas;
using kx::Rect;
using kxtest::makeCanvas;
using kxtest::picture;
namespace platform = kx::platform;
using Rows = std::vector<std::string>;

namespace {

// A frame whose every pixel has its own colour: 1 + x + y * w.
std::unique_ptr<Canvas> numbered(int w, int h) {
  auto c = makeCanvas(w, h);
  // Values start at 1, so no frame pixel equals the 0 that an untouched canvas pixel reads; a 7 x
  // 5 frame holds 1 to 35.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c->surface().set(x, y, 1 + x + y * w);
  return c;
}

// The % operator keeps the sign of the dividend, so the second step brings negative values into 0
// .. m - 1: mod(-3, 7) goes from -3 to 4. Needs m > 0.
int64_t mod(int64_t a, int64_t m) {
  return ((a % m) + m) % m;
}

}  // namespace

// Checks each canvas pixel against a closed formula, so a shifted grid, a gap between tiles or a
// write outside the viewport all fail.
TEST(Tiling, GridThroughTheDrawPosition) {
  struct Case {
    Rect vp;
    int ox, oy, hx, hy, x, y;
  };
  // The cases add one influence at a time: position, negative position, viewport, origin, then
  // handle. The last one puts the handle back at the canvas corner, so it must look like the
  // first.
  const Case cases[] = {
      {{0, 0, 40, 30}, 0, 0, 0, 0, 0, 0},     {{0, 0, 40, 30}, 0, 0, 0, 0, 10, 3},
      {{0, 0, 40, 30}, 0, 0, 0, 0, -10, -17}, {{5, 7, 33, 21}, 0, 0, 0, 0, 4, 4},
      {{5, 7, 33, 21}, 3, -2, 0, 0, 4, 4},    {{5, 7, 33, 21}, 3, -2, 6, 1, -40, 90},
      {{0, 0, 40, 30}, 0, 0, 7, 5, 7, 5},
  };
  for (const Case& k : cases) {
    // No pixel of the numbered frame is 0, so skipping black pixels changes nothing and both modes
    // must give the same picture.
    for (bool solid : {true, false}) {
      auto frame = numbered(7, 5);
      frame->setHandle(k.hx, k.hy);
      auto dst = makeCanvas(40, 30);
      dst->setViewport(k.vp);
      dst->setOrigin(k.ox, k.oy);
      kx::tileCanvas(*dst, *frame, k.x, k.y, solid);
      // Where DrawImage at (x, y) would put the frame's corner, the grid passes.
      const int64_t gx = int64_t{k.x} + k.ox - k.hx, gy = int64_t{k.y} + k.oy - k.hy;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          // The right and bottom edges are exclusive.
          const bool inside = x >= k.vp.left && x < k.vp.right && y >= k.vp.top && y < k.vp.bottom;
          // With x -40, origin 3 and handle 6, gx is -43; with y 90, origin -2 and handle 1, gy is
          // 87. Pixel (5, 7) then takes frame column mod(48, 7) = 6 and row mod(-80, 5) = 0, which
          // is colour 7.
          const uint32_t want =
              inside ? static_cast<uint32_t>(1 + mod(x - gx, 7) + mod(y - gy, 5) * 7) : 0;
          ASSERT_EQ(dst->surface().get(x, y), want)
              << "case x " << k.x << " y " << k.y << " at " << x << "," << y;
        }
    }
  }
}

TEST(Tiling, ColumnExamples) {
  // A 64-pixel frame whose first column alone is white: tile columns show where tiles start.
  struct Case {
    int x;
    std::set<int> starts;
  };
  // Starts are the values congruent to x modulo 64 that fall within 0 .. 639. For x = 10 the tile
  // to the left starts at -54, so its white column is off the canvas, and the one after 586 would
  // start at 650.
  const Case cases[] = {{128, {0, 64, 128, 192, 256, 320, 384, 448, 512, 576}},
                        {10, {10, 74, 138, 202, 266, 330, 394, 458, 522, 586}}};
  for (const Case& k : cases) {
    auto frame = makeCanvas(64, 8);
    frame->setColour(0xFFFFFF);
    frame->rect(0, 0, 1, 8, true);
    frame->setMaskColour(0x123456);  // nothing transparent
    auto dst = makeCanvas(640, 480);
    kx::tileCanvas(*dst, *frame, k.x, 0, false);
    std::set<int> seen;
    for (int x = 0; x < 640; ++x)
      if (dst->surface().get(x, 0) == 0xFFFFFF) seen.insert(x);
    EXPECT_EQ(seen, k.starts) << k.x;
  }
  auto frame = makeCanvas(8, 8);
  auto dst = makeCanvas(16, 16);
  dst->setViewport({20, 0, 30, 16});  // width 0 after clipping
  // Read after the viewport is set, so that only the tiling call could change the count.
  const uint32_t before = dst->changeCount();
  kx::tileCanvas(*dst, *frame, 0, 0, true);
  EXPECT_EQ(dst->changeCount(), before);
}

TEST(Collision, BoxOverlapExamples) {
  auto a = makeCanvas(10, 10), b = makeCanvas(10, 10);
  // Boxes that share just an edge do not overlap: the first ends at 10, exclusive, where the
  // second begins. At 9 they share column 9.
  EXPECT_FALSE(kx::boxesOverlap(kx::frameBox(*a, 0, 0), kx::frameBox(*b, 10, 0)));
  EXPECT_TRUE(kx::boxesOverlap(kx::frameBox(*a, 0, 0), kx::frameBox(*b, 9, 0)));
  EXPECT_FALSE(kx::boxesOverlap(kx::frameBox(*a, 0, 0), kx::rectOf(15, 0, 20, 20)));
  auto big = makeCanvas(30, 30);
  // The small rectangle lies wholly within the frame, so no corner of the frame is inside it; a
  // test of the frame's corners alone would miss this.
  EXPECT_TRUE(kx::boxesOverlap(kx::frameBox(*big, 0, 0), kx::rectOf(20, 0, 5, 5)));
  auto h = makeCanvas(16, 16);
  h->setHandle(8, 8);
  EXPECT_EQ(kx::frameBox(*h, 8, 8), (Rect{0, 0, 16, 16}));
  EXPECT_FALSE(a->hasMask());  // box tests never make masks
}

// The single lit pixels sit at columns 32 and 0, so they meet only when b is drawn 32 pixels to
// the right, although the boxes overlap in both positions.
TEST(Collision, WordsSplitAcross32Bits) {
  auto a = makeCanvas(64, 1), b = makeCanvas(64, 1);
  a->surface().set(32, 0, 0xFFFFFF);
  b->surface().set(0, 0, 0xFFFFFF);
  EXPECT_FALSE(kx::framesCollide(*a, 0, 0, *b, 0, 0));
  EXPECT_TRUE(kx::framesCollide(*a, 0, 0, *b, 32, 0));
  EXPECT_TRUE(kx::framesCollide(*b, 32, 0, *a, 0, 0));  // either order
  EXPECT_TRUE(a->hasMask() && b->hasMask());
  // Overlap only over empty pixels.
  auto c = makeCanvas(10, 10), d = makeCanvas(10, 10);
  c->setColour(0xFFFFFF);
  c->rect(0, 0, 5, 10, true);
  d->setColour(0xFFFFFF);
  d->rect(5, 0, 5, 10, true);
  // Both boxes coincide, but c is solid in columns 0 to 4 and d in 5 to 9. Moving d by -1 lays its
  // column 5 on c's column 4.
  EXPECT_FALSE(kx::framesCollide(*c, 0, 0, *d, 0, 0));
  EXPECT_TRUE(kx::framesCollide(*c, 0, 0, *d, -1, 0));
}

TEST(Collision, MaskFollowsDrawingButNotMaskColourChanges) {
  auto a = makeCanvas(8, 8), b = makeCanvas(8, 8);
  b->setColour(0xFFFFFF);
  b->rect(0, 0, 8, 8, true);
  a->plot(0, 0);  // white pixel
  EXPECT_TRUE(kx::framesCollide(*a, 0, 0, *b, 0, 0));
  a->setMaskColour(0xFFFFFF);  // the existing mask stays as computed
  EXPECT_TRUE(kx::framesCollide(*a, 0, 0, *b, 0, 0));
  a->setColour(0xFFFFFF);
  a->cls();  // drawing recomputes: all pixels black, which is no longer the mask colour
  a->rect(0, 0, 8, 8, true);  // now all white = mask colour
  // A mask kept from before would still have pixel (0, 0) solid and report a hit, so false shows
  // that drawing replaced it.
  EXPECT_FALSE(kx::framesCollide(*a, 0, 0, *b, 0, 0));
}

TEST(Collision, AgreesWithPixelByPixelTest) {
  // A fixed seed repeats the same cases on each run of a build, so a reported case number can be
  // reproduced.
  std::mt19937 rng(5);
  auto randomFrame = [&](int w, int h, double fill) {
    auto c = makeCanvas(w, h);
    std::bernoulli_distribution on(fill);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (on(rng)) c->surface().set(x, y, 0x00FF00);
    std::uniform_int_distribution<int> hd(-3, 3);
    c->setHandle(hd(rng), hd(rng));
    return c;
  };
  std::uniform_int_distribution<int> size(1, 80), pos(-90, 90);
  for (int i = 0; i < 400; ++i) {
    // Every third case is nearly empty, which gives overlapping boxes with few or no solid pixels
    // to meet.
    const double fill = i % 3 == 0 ? 0.002 : 0.05;
    auto a = randomFrame(size(rng), size(rng) / 4 + 1, fill);
    auto b = randomFrame(size(rng), size(rng) / 4 + 1, fill);
    const int x1 = pos(rng) / 3, y1 = pos(rng) / 6, x2 = pos(rng) / 3, y2 = pos(rng) / 6;
    bool brute = false;
    for (int y = 0; y < a->height() && !brute; ++y)
      for (int x = 0; x < a->width() && !brute; ++x) {
        if (!a->surface().get(x, y)) continue;
        // Goes from a's column to the canvas and then into b. With x 4, x1 10 and handle 2 the
        // pixel is at 12; b at 9 with handle -1 starts at 10, so bx is 2.
        const int bx = x + x1 - a->handleX() - (x2 - b->handleX());
        const int by = y + y1 - a->handleY() - (y2 - b->handleY());
        // The range checks must come before the read, since bx and by can lie outside b.
        if (bx >= 0 && by >= 0 && bx < b->width() && by < b->height() && b->surface().get(bx, by))
          brute = true;
      }
    ASSERT_EQ(kx::framesCollide(*a, x1, y1, *b, x2, y2), brute) << "case " << i;

    // Sizes below 8 divide to a height of 0, so empty rectangles occur too; the loop then finds no
    // pixel inside.
    const Rect r = kx::rectOf(pos(rng) / 3, pos(rng) / 6, size(rng), size(rng) / 8);
    bool inRect = false;
    for (int y = 0; y < a->height(); ++y)
      for (int x = 0; x < a->width(); ++x) {
        const int px = x + x1 - a->handleX(), py = y + y1 - a->handleY();
        if (a->surface().get(x, y) && px >= r.left && px < r.right && py >= r.top && py < r.bottom)
          inRect = true;
      }
    ASSERT_EQ(kx::frameRectCollide(*a, x1, y1, r), inRect) << "rect case " << i;
  }
}

TEST(Collision, RectsOverlap) {
  struct Case {
    int x1, y1, w1, h1, x2, y2, w2, h2, want;
  };
  // Comparisons are strict: 0 + 10 is not past 10, so touching edges give 0, while -5 + 6 = 1 is
  // past 0 and gives 1.
  const Case cases[] = {
      {0, 0, 10, 10, 10, 0, 10, 10, 0}, {0, 0, 10, 10, 9, 0, 10, 10, 1},
      {5, 5, 0, 1, 0, 0, 10, 10, 1},  // width 0 inside the other still overlaps
      {0, 0, 10, 10, 0, 10, 10, 10, 0}, {0, 0, 10, 10, -5, -5, 6, 6, 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(kx::rectsOverlap(k.x1, k.y1, k.w1, k.h1, k.x2, k.y2, k.w2, k.h2), k.want == 1);
}

class Transform : public ::testing::Test {
 protected:
  // The transform asks for its result canvas through this callback and gets a plain pointer; the
  // fixture keeps ownership.
  kx::CanvasMaker make = [this](int w, int h) -> Canvas* {
    made.push_back(makeCanvas(w, h));
    return made.back().get();
  };
  // Holds the results until the test ends. Growing the vector moves the owners, not the canvases,
  // so earlier pointers stay valid. Its size also tells whether a canvas was requested.
  std::vector<std::unique_ptr<Canvas>> made;
};

TEST_F(Transform, IdentityKeepsPixelsSizeAndHandle) {
  // Filtering must not blur here, because each output pixel falls exactly on one source pixel.
  for (bool filter : {false, true}) {
    auto src = numbered(7, 4);
    src->setHandle(3, 1);
    Canvas* out = kx::transformCanvas(*src, {1, 0, 0, 1}, 3, 1, filter, make);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 7);
    EXPECT_EQ(out->height(), 4);
    EXPECT_EQ(out->handleX(), 3);
    EXPECT_EQ(out->handleY(), 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(out->surface().get(x, y), src->surface().get(x, y));
  }
}

TEST_F(Transform, ScaleSizesAndHandles) {
  struct Case {
    float sx, sy;
    int hx, hy, w, h, nhx, nhy;
  };
  // The handle moves with the picture: 5 scaled by 2 becomes 10. Mirroring sends columns 0 .. 10
  // to -10 .. 0, so a handle at 0 ends up at the right edge, 10.
  const Case cases[] = {{2, 2, 0, 0, 20, 20, 0, 0},
                        {2, 2, 5, 5, 20, 20, 10, 10},
                        {-1, 1, 0, 0, 10, 10, 10, 0},
                        {0.5f, 3, 0, 0, 5, 30, 0, 0}};
  for (const Case& k : cases) {
    auto src = numbered(10, 10);
    Canvas* out = kx::transformCanvas(*src, {k.sx, 0, 0, k.sy}, k.hx, k.hy, false, make);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), k.w);
    EXPECT_EQ(out->height(), k.h);
    EXPECT_EQ(out->handleX(), k.nhx);
    EXPECT_EQ(out->handleY(), k.nhy);
  }
  // Nearest doubling makes 2 x 2 blocks; mirroring reverses the columns.
  auto src = numbered(10, 10);
  Canvas* twice = kx::transformCanvas(*src, {2, 0, 0, 2}, 0, 0, false, make);
  Canvas* mirror = kx::transformCanvas(*src, {-1, 0, 0, 1}, 0, 0, false, make);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(twice->surface().get(x, y), src->surface().get(x / 2, y / 2));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(mirror->surface().get(x, y), src->surface().get(9 - x, y));
}

TEST_F(Transform, NearestUsesOnlySourceAndMaskColours) {
  auto src = numbered(9, 6);
  src->setMaskColour(0x00ABCDEF);
  // Rotated corners that no source pixel covers take the mask colour. The source holds 1 to 54, so
  // a blended value would most likely fall outside this set.
  std::set<uint32_t> allowed{0xABCDEF};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) allowed.insert(src->surface().get(x, y));
  for (float angle : {30.0f, 45.0f, 200.0f}) {
    // The standard cos and sin take radians.
    const float r = -(angle * 0.017453292f);
    Canvas* out = kx::transformCanvas(*src, {std::cos(r), -std::sin(r), std::sin(r), std::cos(r)},
                                      4, 3, false, make);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->maskColour(), 0xABCDEFu);
    for (int y = 0; y < out->height(); ++y)
      for (int x = 0; x < out->width(); ++x)
        ASSERT_TRUE(allowed.count(out->surface().get(x, y))) << angle << " at " << x << "," << y;
  }
}

TEST_F(Transform, BilinearEdgesBlendTowardTheMaskColour) {
  auto src = makeCanvas(2, 1);
  src->surface().fill({0, 0, 2, 1}, 0xFFFFFF);
  Canvas* out = kx::transformCanvas(*src, {2, 0, 0, 1}, 0, 0, true, make);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->width(), 4);
  // Output centre 0 maps to source position 0.5 / 2 - 0.5 = -0.25, so a quarter of the weight
  // falls outside on the black mask colour: 255 * 0.75 is 191, or BF. The inner two lie between
  // white pixels and stay white.
  const uint32_t want[] = {0xBFBFBF, 0xFFFFFF, 0xFFFFFF, 0xBFBFBF};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(out->surface().get(x, 0), want[x]) << x;
}

TEST_F(Transform, ResizeToOwnSizeReproduces) {
  auto src = numbered(13, 7);
  // Target size over current size, here exactly 1, so no rounding can shift a sample.
  const float a = 13.0f / static_cast<float>(src->width());
  const float d = 7.0f / static_cast<float>(src->height());
  for (bool filter : {false, true}) {
    Canvas* out = kx::transformCanvas(*src, {a, 0, 0, d}, 0, 0, filter, make);
    ASSERT_TRUE(out);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(out->surface().get(x, y), src->surface().get(x, y));
  }
}

TEST_F(Transform, SingularOrHugeGivesNothing) {
  auto src = numbered(4, 4);
  // The determinant 1 * 1 - 1 * 1 is 0, so there is no inverse to map output pixels back to the
  // source. The next matrix fails likewise, and the last asks for a width of about 4e9, beyond the
  // int range.
  EXPECT_FALSE(kx::transformCanvas(*src, {1, 1, 1, 1}, 0, 0, false, make));
  EXPECT_FALSE(kx::transformCanvas(*src, {0, 0, 0, 1}, 0, 0, false, make));
  EXPECT_FALSE(kx::transformCanvas(*src, {1e9f, 0, 0, 1}, 0, 0, false, make));
  // Refusal has to come before the callback is used, so no canvas is left behind.
  EXPECT_TRUE(made.empty());
}
