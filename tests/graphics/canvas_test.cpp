// Canvas: pixel formats, rectangle clipping, the primitives pixel for pixel, blit placement and
// masking, pixel access and locks, collision mask upkeep and pause backup.
#include <gtest/gtest.h>

#include <random>

#include "graphics/canvas.h"
#include "graphics/pixels_support.h"

using kx::Canvas;
using kx::PixelFormat;
using kx::Rect;
using kxtest::makeCanvas;
using kxtest::picture;
namespace platform = kx::platform;

using Rows = std::vector<std::string>;

// Narrowing to a format drops low bits and widening back leaves them zero, so a round trip loses
// colour in 16 bits but not in 24 or 32. Code that compares read colours must compare with the
// widened value, not with the colour it passed in.
TEST(PixelFormat, ConversionsPerFormat) {
  struct Case {
    platform::PixelFormatDesc desc;
    uint32_t argb, native, back;
  };
  // In 16 bits 0x12 >> 3 is 2 and widens to 0x10, 0x34 keeps its six bits, and 0x56 >> 3 is 10 and
  // widens to 0x50, giving 0x103450. The top byte is dropped unless the format has an alpha mask,
  // as the last case has; so a red of 300 (0x12C) spills into that byte and leaves 0x2C.
  const Case cases[] = {
      {platform::kFormat16, 0xFFFFFFFF, 0xFFFF, 0xF8FCF8},
      {platform::kFormat16, 0x00123456, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3),
       0x103450},
      {platform::kFormat24, 0xFF123456, 0x123456, 0x123456},
      {platform::kFormat32, 0xFFABCDEF, 0xABCDEF, 0xABCDEF},
      {platform::kFormat32, 0x012C0000, 0x2C0000, 0x2C0000},  // Color 300, 0, 0
      {{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x80102030, 0x80102030, 0x80102030},
  };
  for (const Case& c : cases) {
    PixelFormat f(c.desc);
    EXPECT_EQ(f.toNative(c.argb), c.native) << std::hex << c.argb;
    EXPECT_EQ(f.toARGB(c.native), c.back) << std::hex << c.argb;
  }
}

TEST(PixelFormat, StorageBytesPerDepth) {
  for (auto desc : {platform::kFormat16, platform::kFormat24, platform::kFormat32}) {
    auto s = platform::Surface::create(3, 2, desc);
    ASSERT_TRUE(s);
    // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes, so the pitch
    // must be at least 12. Code that walks rows has to step by the pitch and not by width times
    // pixel size.
    EXPECT_EQ(s->pitch() % 4, 0);
    // The bytes of the value differ from one another, so a swapped byte order would show. The
    // 16-bit value has the same two low bytes as the wider one, which lets all depths share the
    // first two checks.
    s->set(1, 1, desc.depth == 16 ? 0xB2C3 : 0xA1B2C3);
    // depth / 8 is the size of one pixel in bytes, so this points at the pixel in column 1.
    const uint8_t* p = s->row(1) + desc.depth / 8;
    EXPECT_EQ(p[0], 0xC3);
    EXPECT_EQ(p[1], 0xB2);
    if (desc.depth >= 24) {
      EXPECT_EQ(p[2], 0xA1);
    }
    EXPECT_EQ(s->get(0, 1), 0u);  // neighbours untouched
    EXPECT_EQ(s->get(2, 1), 0u);
  }
  // An empty or negative size and an 8-bit format give no surface at all, so callers have to test
  // the result before using it.
  EXPECT_FALSE(platform::Surface::create(0, 5, platform::kFormat32));
  EXPECT_FALSE(platform::Surface::create(5, -1, platform::kFormat32));
  EXPECT_FALSE(platform::Surface::create(5, 5, {8, 0xE0, 0x1C, 0x3, 0}));
}

// Right and bottom edges are exclusive. Both functions report whether anything is left and change
// their rectangles only when something is.
TEST(Rects, IntersectAndClipPair) {
  const Rect clip{0, 0, 10, 10};
  struct Case {
    Rect r;
    bool ok;
    Rect clipped;
  };
  // A rectangle starting at x 10 merely touches the clip's right edge and shares no pixel with it.
  // Rectangles of no width and those with bottom above top also count as empty, and each failing
  // case expects its input back unaltered.
  const Case cases[] = {
      {{2, 3, 5, 6}, true, {2, 3, 5, 6}},     {{-5, -5, 5, 5}, true, {0, 0, 5, 5}},
      {{5, 5, 20, 20}, true, {5, 5, 10, 10}}, {{10, 0, 12, 5}, false, {10, 0, 12, 5}},
      {{-3, 0, 0, 5}, false, {-3, 0, 0, 5}},  {{3, 3, 3, 8}, false, {3, 3, 3, 8}},
      {{3, 8, 5, 2}, false, {3, 8, 5, 2}},    {{0, 10, 5, 11}, false, {0, 10, 5, 11}},
  };
  for (const Case& c : cases) {
    Rect r = c.r;
    EXPECT_EQ(kx::intersectRect(clip, r), c.ok);
    EXPECT_EQ(r, c.clipped);
  }
  // Each edge of the second rectangle moves by as much as the same edge of the first. Left goes
  // from -4 to 0, so 100 becomes 104; right from 14 to 10, so 118 becomes 114; bottom from 12 to
  // 10, so 210 becomes 208. This keeps source and destination of a copy aligned.
  Rect r{-4, 2, 14, 12}, other{100, 200, 118, 210};
  ASSERT_TRUE(kx::clipPair(clip, r, other));
  EXPECT_EQ(r, (Rect{0, 2, 10, 10}));
  EXPECT_EQ(other, (Rect{104, 200, 114, 208}));
  Rect out{20, 0, 30, 5}, o2{0, 0, 10, 5};
  EXPECT_FALSE(kx::clipPair(clip, out, o2));
  EXPECT_EQ(o2, (Rect{0, 0, 10, 5}));
}

TEST(Canvas, NewCanvasDefaults) {
  auto c = makeCanvas(8, 4, platform::kFormat16);
  // The default colour is white, read back through the 16-bit format, hence 0xF8FCF8 and not
  // 0xFFFFFF.
  EXPECT_EQ(c->colour(), 0xF8FCF8u);
  EXPECT_EQ(c->clsColour(), 0u);
  EXPECT_EQ(c->maskColour(), 0u);
  EXPECT_EQ(c->viewport(), (Rect{0, 0, 8, 4}));
  EXPECT_EQ(c->changeCount(), 0u);
  EXPECT_FALSE(c->hasMask());
  // The viewport is cut to the 8 by 4 canvas when it is set: left -5 becomes 0 and bottom 20
  // becomes 4.
  c->setViewport({-5, 2, 3, 20});
  EXPECT_EQ(c->viewport(), (Rect{0, 2, 3, 4}));
  // A viewport wholly outside becomes the empty rectangle at 0, 0 instead of keeping its far-off
  // corners.
  c->setViewport({20, 20, 30, 30});
  EXPECT_EQ(c->viewport(), (Rect{0, 0, 0, 0}));
}

TEST(Canvas, ClsFillsViewportIgnoringOrigin) {
  auto c = makeCanvas(6, 4);
  c->setClsColour(0xFFFFFF);
  // With this origin applied the fill would start at 11, 11, off the 6 by 4 canvas, so the
  // expected picture holds only if cls takes the viewport as it stands.
  c->setOrigin(10, 10);
  c->setViewport({1, 1, 4, 3});
  c->cls();
  EXPECT_EQ(picture(*c), (Rows{"......", ".###..", ".###..", "......"}));
  // One cls counts as one change, however many pixels it fills.
  EXPECT_EQ(c->changeCount(), 1u);
}

// Fills in every depth, with colours of equal and of differing bytes, over whole surfaces and
// parts of rows: exactly the pixels inside, each holding the colour.
TEST(Surface, FillsExactlyItsRectangleInEveryDepth) {
  const platform::PixelFormatDesc formats[] = {platform::kFormat16, platform::kFormat24,
                                               platform::kFormat32};
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x123456, 0x010101, 0x0000FF};
  // The whole surface, an inner block, one full row and the last column alone. The last two would
  // show a fill that runs over into the next row or into the padding between rows.
  const platform::SurfaceRect rects[] = {{0, 0, 7, 5}, {2, 1, 5, 4}, {0, 2, 7, 3}, {6, 0, 7, 5}};
  for (const auto& format : formats)
    for (uint32_t argb : colours)
      for (const auto& r : rects) {
        auto s = platform::Surface::create(7, 5, format);
        ASSERT_TRUE(s);
        // The background differs from each of the fill colours in each format, so a missed pixel
        // cannot pass for a filled one.
        const uint32_t before = PixelFormat(format).toNative(0xABCDEF);
        s->fill({0, 0, 7, 5}, before);
        const uint32_t native = PixelFormat(format).toNative(argb);
        s->fill(r, native);
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 7; ++x) {
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            EXPECT_EQ(s->get(x, y), inside ? native : before)
                << format.depth << " " << std::hex << argb << std::dec << " at " << x << "," << y;
          }
      }
}

// The origin is added first and the sum is tested against the viewport. With origin 1, 0 the point
// 3, 2 lands on column 4, which is the exclusive right edge, and is dropped; -1, 2 lands on column
// 0, left of the viewport.
TEST(Canvas, PlotHonoursOriginAndViewportEdges) {
  auto c = makeCanvas(5, 5);
  c->setViewport({1, 1, 4, 4});
  c->setOrigin(1, 0);
  struct Case {
    int x, y;
    bool drawn;
  };
  const Case cases[] = {{0, 1, true},  {2, 3, true},  {-1, 2, false}, {3, 2, false},
                        {1, 4, false}, {1, 0, false}, {2, 1, true}};
  for (const Case& k : cases) {
    // A plot that is clipped away must leave the change count alone, so the count tells whether
    // pixels were really written.
    const uint32_t before = c->changeCount();
    c->plot(k.x, k.y);
    EXPECT_EQ(c->changeCount() - before, k.drawn ? 1u : 0u) << k.x << "," << k.y;
  }
  EXPECT_EQ(picture(*c), (Rows{".....", ".#.#.", ".....", "...#.", "....."}));
}

// The second point of a line is not drawn, so a line from a point to itself draws nothing. From 0,
// 0 to 4, 2 the exact y at columns 1 and 3 is 0.5 and 1.5; both ties go to the smaller y, and the
// reversed line makes the same choice.
TEST(Canvas, LinePixels) {
  struct Case {
    int x1, y1, x2, y2;
    Rows rows;
  };
  const Case cases[] = {
      {0, 0, 3, 0, {"###...", "......", "......", "......"}},
      {0, 0, 0, 0, {"......", "......", "......", "......"}},
      {0, 0, 4, 2, {"##....", "..##..", "......", "......"}},
      {4, 2, 0, 0, {".#....", "..##..", "....#.", "......"}},
      {0, 0, 1, 3, {"#.....", "#.....", ".#....", "......"}},
      {5, 0, 2, 3, {".....#", "....#.", "...#..", "......"}},
      {0, 3, 5, 3, {"......", "......", "......", "#####."}},
      {2, 3, 2, 0, {"......", "..#...", "..#...", "..#..."}},
  };
  for (const Case& k : cases) {
    auto c = makeCanvas(6, 4);
    c->line(k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(picture(*c), k.rows) << k.x1 << "," << k.y1 << " -> " << k.x2 << "," << k.y2;
  }
}

TEST(Canvas, LineWithExtremeEndsDrawsOnlyItsVisiblePart) {
  auto c = makeCanvas(20, 5);
  // The line spans 4294967295 columns, more than a signed 32-bit difference can hold. At column 0
  // the exact y is a hair above 1.5, which rounds to 2, and over twenty columns it hardly rises.
  c->line(INT32_MIN, 0, INT32_MAX, 3);  // y is 2 for every visible column
  EXPECT_EQ(picture(*c),
            (Rows{"....................", "....................", "####################",
                  "....................", "...................."}));
  auto d = makeCanvas(20, 5);
  // Both ends lie far outside the canvas, so the undrawn second point takes nothing from the
  // visible column.
  d->line(5, INT32_MAX, 5, INT32_MIN);
  EXPECT_EQ(picture(*d)[0], ".....#..............");
  EXPECT_EQ(picture(*d)[4], ".....#..............");
}

TEST(Canvas, LineDirectionSharesPixelsExceptEnds) {
  // The fixed seed makes a failing line come up again on the next run, and coordinates from -5 to
  // 25 send many lines over the edges of the 20 by 20 canvas.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(-5, 25);
  for (int i = 0; i < 200; ++i) {
    const int x1 = d(rng), y1 = d(rng), x2 = d(rng), y2 = d(rng);
    auto a = makeCanvas(20, 20), b = makeCanvas(20, 20);
    a->line(x1, y1, x2, y2);
    b->line(x2, y2, x1, y1);
    // Both lines light the same pixels apart from their first points.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        // Each line leaves out its own second point, which is the other line's first, so the two
        // may differ at both ends and these are skipped.
        if ((x == x1 && y == y1) || (x == x2 && y == y2)) continue;
        ASSERT_EQ(a->surface().get(x, y), b->surface().get(x, y))
            << x1 << "," << y1 << " " << x2 << "," << y2;
      }
  }
}

// Clipping may only remove pixels. A clipper that restarted the line at a rounded crossing point
// could shift the steps inside the viewport, so the clipped line is compared with the unclipped
// one.
TEST(Canvas, LineClippedAtEachViewportEdgeKeepsItsPixels) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(-10, 30);
  // The first four viewports cut one edge each, left, top, right and bottom; the last cuts all
  // four.
  const Rect viewports[] = {
      {4, 0, 20, 20}, {0, 5, 20, 20}, {0, 0, 13, 20}, {0, 0, 20, 9}, {3, 4, 15, 16}};
  for (const Rect& vp : viewports) {
    for (int i = 0; i < 100; ++i) {
      const int x1 = d(rng), y1 = d(rng), x2 = d(rng), y2 = d(rng);
      auto whole = makeCanvas(20, 20), clipped = makeCanvas(20, 20);
      whole->line(x1, y1, x2, y2);
      clipped->setViewport(vp);
      clipped->line(x1, y1, x2, y2);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          const bool inside = x >= vp.left && x < vp.right && y >= vp.top && y < vp.bottom;
          // Outside the viewport the pixels must still hold the 0 of a new canvas.
          ASSERT_EQ(clipped->surface().get(x, y), inside ? whole->surface().get(x, y) : 0u)
              << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
        }
    }
  }
}

// An outline's far sides lie at x + w - 1 and y + h - 1. A side outside the viewport disappears
// and is not redrawn along the viewport's edge. The 9 by 9 outline from -1, -1 has sides at -1 and
// 7, all off the canvas, so nothing shows; a zero or negative size draws nothing either.
TEST(Canvas, RectOutlinesAndClipping) {
  struct Case {
    Rect vp;
    int x, y, w, h;
    bool solid;
    Rows rows;
  };
  const Rect all{0, 0, 6, 5};
  const Case cases[] = {
      {all, 1, 1, 4, 3, false, {"......", ".####.", ".#..#.", ".####.", "......"}},
      {all, 1, 1, 4, 3, true, {"......", ".####.", ".####.", ".####.", "......"}},
      {all, 2, 0, 1, 4, false, {"..#...", "..#...", "..#...", "..#...", "......"}},
      {all, 1, 1, 0, 3, true, {"......", "......", "......", "......", "......"}},
      {all, 1, 1, 3, -2, false, {"......", "......", "......", "......", "......"}},
      {{2, 0, 6, 5}, 0, 1, 5, 3, false, {"......", "..###.", "....#.", "..###.", "......"}},
      {{0, 2, 6, 5}, 1, 0, 4, 4, false, {"......", "......", ".#..#.", ".####.", "......"}},
      {{0, 0, 4, 5}, 1, 1, 5, 3, false, {"......", ".###..", ".#....", ".###..", "......"}},
      {{0, 0, 6, 3}, 1, 1, 4, 4, false, {"......", ".####.", ".#..#.", "......", "......"}},
      {{0, 0, 6, 5}, -1, -1, 9, 9, false, {"......", "......", "......", "......", "......"}},
  };
  for (const Case& k : cases) {
    auto c = makeCanvas(6, 5);
    c->setViewport(k.vp);
    c->rect(k.x, k.y, k.w, k.h, k.solid);
    EXPECT_EQ(picture(*c), k.rows) << k.x << "," << k.y << " " << k.w << "x" << k.h;
  }
}

// Ovals are built from one horizontal span per row. Clipping leaves an outline open where the
// viewport cuts it, while a 1 by 1 oval still gives a pixel and a zero or negative size gives
// none.
TEST(Canvas, OvalSpans) {
  struct Case {
    const char* name;
    int w, h;
    Rect vp;
    int x, y, ow, oh;
    // An outline draws the ends of each row's span, widened until they meet the narrower row
    // beside it. In the 10 by 10 oval the first row covers columns 4 to 7 and the next 2 to 9, so
    // that row draws 2 to 3 and 8 to 9 and leaves no gap.
    bool solid;
    Rows rows;
  };
  // Expected pictures were worked out from the span rule in single precision.
  const Case cases[] = {
      {"solid 7x5",
       12,
       8,
       {0, 0, 12, 8},
       1,
       1,
       7,
       5,
       true,
       {"............", "..#####.....", ".#######....", ".#######....", ".#######....",
        "..#####.....", "............", "............"}},
      {"outline 7x5",
       12,
       8,
       {0, 0, 12, 8},
       1,
       1,
       7,
       5,
       false,
       {"............", "..#####.....", ".#.....#....", ".#.....#....", ".#.....#....",
        "..#####.....", "............", "............"}},
      {"outline 10x10",
       12,
       12,
       {0, 0, 12, 12},
       1,
       1,
       10,
       10,
       false,
       {"............", "....####....", "..##....##..", "..#......#..", ".#........#.",
        ".#........#.", ".#........#.", ".#........#.", "..#......#..", "..##....##..",
        "....####....", "............"}},
      {"solid 10x10",
       12,
       12,
       {0, 0, 12, 12},
       1,
       1,
       10,
       10,
       true,
       {"............", "....####....", "..########..", "..########..", ".##########.",
        ".##########.", ".##########.", ".##########.", "..########..", "..########..",
        "....####....", "............"}},
      {"outline clipped left",
       10,
       10,
       {2, 0, 10, 10},
       0,
       1,
       8,
       8,
       false,
       {"..........", "..####....", "......#...", ".......#..", ".......#..", ".......#..",
        ".......#..", "......#...", "..####....", ".........."}},
      {"outline clipped top",
       10,
       10,
       {0, 3, 10, 10},
       1,
       0,
       8,
       8,
       false,
       {"..........", "..........", "..........", ".#......#.", ".#......#.", ".#......#.",
        "..#....#..", "...####...", "..........", ".........."}},
      {"outline clipped right",
       10,
       10,
       {0, 0, 6, 10},
       1,
       1,
       8,
       8,
       false,
       {"..........", "...###....", "..#.......", ".#........", ".#........", ".#........",
        ".#........", "..#.......", "...###....", ".........."}},
      {"outline clipped bottom",
       10,
       10,
       {0, 0, 10, 6},
       1,
       1,
       8,
       8,
       false,
       {"..........", "...####...", "..#....#..", ".#......#.", ".#......#.", ".#......#.",
        "..........", "..........", "..........", ".........."}},
      {"solid clipped left top",
       10,
       10,
       {3, 3, 10, 10},
       0,
       0,
       9,
       9,
       true,
       {"..........", "..........", "..........", "...######.", "...######.", "...######.",
        "...######.", "...#####..", "...####...", ".........."}},
      {"outline 1x1", 4, 4, {0, 0, 4, 4}, 1, 1, 1, 1, false, {"....", ".#..", "....", "...."}},
      {"solid 3x1", 5, 3, {0, 0, 5, 3}, 1, 1, 3, 1, true, {".....", ".###.", "....."}},
      {"zero height", 5, 3, {0, 0, 5, 3}, 1, 1, 3, 0, true, {".....", ".....", "....."}},
      {"negative width", 5, 3, {0, 0, 5, 3}, 1, 1, -3, 2, false, {".....", ".....", "....."}},
  };
  for (const Case& k : cases) {
    auto c = makeCanvas(k.w, k.h);
    c->setViewport(k.vp);
    c->oval(k.x, k.y, k.ow, k.oh, k.solid);
    EXPECT_EQ(picture(*c), k.rows) << k.name;
  }
}

TEST(Canvas, OvalThroughOrigin) {
  auto a = makeCanvas(12, 8), b = makeCanvas(12, 8);
  a->oval(1, 1, 7, 5, false);
  b->setOrigin(3, -2);
  // Origin 3, -2 plus -2, 3 gives 1, 1, the place of the oval on the other canvas.
  b->oval(-2, 3, 7, 5, false);
  EXPECT_EQ(picture(*a), picture(*b));
}

// A blit's top left corner lands at origin plus position minus the source's handle. With handle 1,
// 1 a blit at 2, 2 starts at 1, 1, and one at 0, 0 starts at -1, -1, leaving only the frame's last
// pixel in view.
TEST(Canvas, BlitPlacementHandleOriginAndMask) {
  auto frame = makeCanvas(3, 2);
  kxtest::paint(*frame, {"#.#", "##."});
  frame->setHandle(1, 1);
  struct Case {
    int ox, oy, x, y;
    bool solid;
    Rows rows;
  };
  const Case cases[] = {
      {0, 0, 2, 2, false, {"......", ".#.#..", ".##...", "......"}},
      {1, 0, 2, 2, false, {"......", "..#.#.", "..##..", "......"}},
      {0, 0, 0, 0, false, {"#.....", "......", "......", "......"}},  // clipped left and top
      {0, 0, 5, 3, false, {"......", "......", "....#.", "....##"}},  // clipped right and bottom
  };
  for (const Case& k : cases) {
    auto dst = makeCanvas(6, 4);
    dst->setOrigin(k.ox, k.oy);
    dst->blit(k.x, k.y, *frame, 0, 0, 3, 2, k.solid);
    EXPECT_EQ(picture(*dst), k.rows) << k.x << "," << k.y;
  }
  // Masked drawing keeps what lies under transparent pixels; solid overwrites it.
  auto dst = makeCanvas(3, 2);
  // Green occurs neither in the frame nor as its mask colour, so green left after a blit marks
  // exactly the pixels that were skipped.
  dst->setClsColour(0x00FF00);
  dst->cls();
  frame->setHandle(0, 0);
  dst->blit(0, 0, *frame, 0, 0, 3, 2, false);
  EXPECT_EQ(picture(*dst, 0x00FF00), (Rows{".#.", "..#"}));
  dst->blit(0, 0, *frame, 0, 0, 3, 2, true);
  // The same two positions are now black: the solid blit copied the frame's mask-coloured pixels
  // as well.
  EXPECT_EQ(picture(*dst, 0x000000), (Rows{".#.", "..#"}));
  // A mask colour other than black.
  frame->setMaskColour(0xFFFFFF);
  // With white as the mask colour the roles swap: the frame's black pixels are drawn and its white
  // ones leave the green standing.
  dst->cls();
  dst->blit(0, 0, *frame, 0, 0, 3, 2, false);
  EXPECT_EQ(picture(*dst, 0x000000), (Rows{".#.", "..#"}));
  EXPECT_EQ(picture(*dst, 0x00FF00), (Rows{"#.#", "##."}));
}

// A masked blit from a canvas without a pixel of its mask colour copies it whole; the canvas is
// looked at again whenever its pixels or its mask colour change, and after an exchange of pixels.
TEST(Canvas, MaskedBlitsFollowTheSourcesPixelsAndMaskColour) {
  auto source = makeCanvas(3, 2);
  kxtest::paint(*source, {"###", "###"});
  kxtest::paint(*source, {"###", "###"}, '#', 0x0000FF);
  auto other = makeCanvas(3, 2);
  kxtest::paint(*other, {"#.#", "..."}, '#', 0x0000FF);
  auto blitted = [&](const kx::Canvas& from) {
    auto dst = makeCanvas(3, 2);
    dst->setClsColour(0x00FF00);
    dst->cls();
    dst->blit(0, 0, const_cast<kx::Canvas&>(from), 0, 0, 3, 2, false);
    return picture(*dst, 0x00FF00);  // '#' where the destination shows through
  };
  // Repeating the blit checks that later ones, which may rely on what an earlier one found out
  // about the source, draw the same as the first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*source), (Rows{"...", "..."})) << i;
  EXPECT_TRUE(source->keyFree());
  source->setMaskColour(0x0000FF);  // now every pixel is transparent
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*source), (Rows{"###", "###"})) << i;
  source->setMaskColour(0x000000);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*source), (Rows{"...", "..."})) << i;
  // The top byte plays no part in matching the mask colour: 0xFF000000 is stored as black and
  // equals the mask colour 0x000000.
  source->writePixelFast(1, 0, 0xFF000000);  // a black pixel: transparent from now on
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*source), (Rows{".#.", "..."})) << i;
  source->writePixel(1, 0, 0x0000FF);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*source), (Rows{"...", "..."})) << i;
  // Being free of the mask colour is not lost for good: once the black pixel is covered and the
  // source has been drawn again, the canvas reports it anew.
  EXPECT_TRUE(source->keyFree());
  source->exchangePixels(*other);  // takes other's black pixels
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*source), (Rows{".#.", "###"})) << i;
  // The exchange works both ways, so the other canvas now holds the solid blue pixels and shows no
  // holes.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blitted(*other), (Rows{"...", "..."})) << i;
}

TEST(Canvas, BlitSourceRectOutsideFrameDrawsInsidePartInPlace) {
  // DrawImageRect with rect_x = -8: the frame's columns 0 .. rect_width - 9 from x + 8.
  auto frame = makeCanvas(4, 1);
  kxtest::paint(*frame, {"####"});
  auto dst = makeCanvas(16, 1);
  // The source columns asked for are -8 to 10 less 8, that is -8 to 2, and only 0 to 2 exist. They
  // keep their distance from the start of the rectangle and land at 2 + 8 = 10 to 12 instead of
  // sliding left to 2.
  dst->blit(2, 0, *frame, -8, 0, 11, 1, true);
  EXPECT_EQ(picture(*dst), (Rows{"..........###..."}));
}

TEST(Canvas, BlitOntoItselfReadsSourceFirst) {
  for (bool solid : {true, false}) {
    auto c = makeCanvas(5, 5);
    kxtest::paint(*c, {"#....", ".#...", "..#..", ".....", "....."});
    // The three diagonal pixels from 0, 0 land on 1, 1 to 3, 3, overlapping their own source and
    // making the diagonal one longer.
    c->blit(1, 1, *c, 0, 0, 3, 3, solid);
    EXPECT_EQ(picture(*c), (Rows{"#....", ".#...", "..#..", "...#.", "....."})) << solid;
    // The block from 1, 1 goes back to 0, 0, and the black pixel at 4, 4 falls on 3, 3. A solid
    // blit erases the white pixel there; a masked one skips it, hence the two pictures.
    c->blit(0, 0, *c, 1, 1, 4, 4, solid);
    if (solid)
      EXPECT_EQ(picture(*c), (Rows{"#....", ".#...", "..#..", ".....", "....."}));
    else
      EXPECT_EQ(picture(*c), (Rows{"#....", ".#...", "..#..", "...#.", "....."}));
  }
}

TEST(Canvas, PixelAccessAndNestedLocks) {
  auto c = makeCanvas(4, 4, platform::kFormat16);
  c->setOrigin(1, 1);
  c->setViewport({0, 0, 3, 3});
  c->setMaskColour(0x0000FF);
  // The point 0, 0 is pixel 1, 1 of the surface after the origin is added. readPixelFast takes
  // surface coordinates without the origin, so it finds the same pixel at 1, 1.
  c->writePixel(0, 0, 0xFFFFFFFF);
  EXPECT_EQ(c->readPixel(0, 0), 0xF8FCF8u);
  EXPECT_EQ(c->readPixelFast(1, 1), 0xF8FCF8u);
  // The mask colour 0x0000FF also passes through the 16-bit format and comes back as 0xF8.
  EXPECT_EQ(c->readPixel(2, 2), 0xF8u);  // (3, 3) is outside the viewport: the mask colour
  const uint32_t before = c->changeCount();
  c->writePixel(2, 2, 0xFFFFFF);
  EXPECT_EQ(c->changeCount(), before);
  EXPECT_EQ(c->surface().get(3, 3), 0u);

  c->lock();
  c->lock();
  // Nested canvas locks share a single lock on the surface, which is released only by the
  // outermost unlock. Until then the pixel pointer and pitch stay available.
  EXPECT_EQ(c->surface().lockCount(), 1);
  EXPECT_NE(c->lockedPixels(), nullptr);
  EXPECT_EQ(c->lockedPitch(), c->surface().pitch());
  c->readPixel(0, 0);  // an inner lock of its own
  c->unlock();
  EXPECT_EQ(c->surface().lockCount(), 1);
  c->unlock();
  EXPECT_EQ(c->surface().lockCount(), 0);
  EXPECT_EQ(c->lockedPixels(), nullptr);
  c->unlock();  // unbalanced: nothing happens
  EXPECT_EQ(c->lockDepth(), 0);
}

// The mask holds one bit per pixel, 32 to a word, with the leftmost pixel in the highest bit.
// Column 33 is therefore the second bit of word 1, 0x40000000, and a width of 40 needs two words
// per row.
TEST(Canvas, CollisionMaskFollowsDrawing) {
  auto c = makeCanvas(40, 2);
  c->plot(0, 0);
  c->plot(33, 1);
  c->makeMask();
  ASSERT_EQ(c->maskWordsPerRow(), 2);
  EXPECT_EQ(c->maskRow(0)[0], 0x80000000u);
  EXPECT_EQ(c->maskRow(1)[1], 0x40000000u);
  // Every drawing operation shows in the mask once it is brought up to date, as a collision
  // test does before it reads the mask.
  auto mask = [&](int y) {
    // The mask is brought up to date before the row pointer is fetched, so what is read reflects
    // the latest drawing.
    c->makeMask();
    return c->maskRow(y);
  };
  // The line covers columns 31 to 33, since its end at 34 is not drawn: the lowest bit of word 0
  // and the two highest of word 1.
  c->line(31, 0, 34, 0);
  EXPECT_EQ(mask(0)[0], 0x80000001u);
  EXPECT_EQ(mask(0)[1], 0xC0000000u);
  c->setClsColour(0);
  // Only row 1 is cleared, which removes the point at column 33 and leaves row 0 for the later
  // checks.
  c->setViewport({0, 1, 40, 2});
  c->cls();
  EXPECT_EQ(mask(1)[1], 0u);
  c->resetViewport();
  auto src = makeCanvas(2, 2);
  kxtest::paint(*src, {"##", "##"});
  c->blit(38, 0, *src, 0, 0, 2, 2, true);
  EXPECT_EQ(mask(1)[1], 0x03000000u);  // columns 38 and 39; bits past the width stay 0
  c->writePixelFast(39, 1, 0);
  EXPECT_EQ(mask(1)[1], 0x02000000u);
  // Changing the mask colour keeps the mask as computed until the pixels are drawn again.
  c->setMaskColour(0xFFFFFF);
  EXPECT_EQ(mask(0)[0], 0x80000001u);
  // Drawing makes the mask be computed again, now with white as the transparent colour. Columns 0,
  // 1 and 31 are white and lose their bits, and the black pixels between gain theirs, giving
  // 0x3FFFFFFE.
  c->plot(1, 0);
  EXPECT_EQ(mask(0)[0], 0x3FFFFFFEu);  // recomputed over the 32 pixels of that word
}

TEST(Canvas, BackupKeepsPixels) {
  auto c = makeCanvas(3, 3, platform::kFormat24);
  c->plot(1, 1);
  c->backup();
  ASSERT_TRUE(c->hasBackup());
  c->setClsColour(0x123456);
  c->cls();
  // Restoring puts the saved pixels back over the cleared ones and gives up the copy, so a second
  // restore would need a new backup first.
  c->restore();
  EXPECT_FALSE(c->hasBackup());
  EXPECT_EQ(picture(*c), (Rows{"...", ".#.", "..."}));
  EXPECT_EQ(c->surface().get(0, 0), 0u);
}
