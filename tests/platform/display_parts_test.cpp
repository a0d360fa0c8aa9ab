// Tests of the presenter's pure parts: where the canvas lands for each presentation, and the
// nearest-pixel scaler writing converted rows into an output, against a plain reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/video/canvas_placement.h"
#include "platform/video/frame_scaler.h"
#include "platform/video/pixel_conversion.h"

namespace kx::platform {
namespace {

struct PlacementCase {
  Presentation how;
  bool integerScale;
  int canvasW, canvasH, outW, outH;
  PixelRect src, dst;
};

const PlacementCase kPlacements[] = {
    // 1:1 from the corner, cut to a smaller client area; integer scaling does not apply.
    {Presentation::Window, false, 400, 300, 800, 600, {0, 0, 400, 300}, {0, 0, 400, 300}},
    {Presentation::Window, false, 400, 300, 300, 200, {0, 0, 300, 200}, {0, 0, 300, 200}},
    {Presentation::Window, true, 400, 300, 1000, 1000, {0, 0, 400, 300}, {0, 0, 400, 300}},
    // Stretched over the whole client area, whatever its aspect.
    {Presentation::ScaledWindow, false, 400, 300, 1000, 500, {0, 0, 400, 300}, {0, 0, 1000, 500}},
    // Aspect kept, centred: bars at the sides, then above and below.
    {Presentation::FullScreen, false, 400, 300, 1920, 1080, {0, 0, 400, 300}, {240, 0, 1440, 1080}},
    {Presentation::FullScreen, false, 400, 300, 1000, 1000, {0, 0, 400, 300}, {0, 125, 1000, 750}},
    {Presentation::FullScreen, false, 640, 480, 1366, 768, {0, 0, 640, 480}, {171, 0, 1024, 768}},
    // The largest whole multiple that fits, centred; none fits, so scaled down to fit.
    {Presentation::FullScreen, true, 400, 300, 1920, 1080, {0, 0, 400, 300}, {360, 90, 1200, 900}},
    {Presentation::ScaledWindow, true, 400, 300, 850, 700, {0, 0, 400, 300}, {25, 50, 800, 600}},
    {Presentation::ScaledWindow, true, 400, 300, 300, 200, {0, 0, 400, 300}, {0, 0, 300, 200}},
};

TEST(CanvasPlacementTest, EachPresentationPlacesTheCanvas) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(testing::Message() << "presentation " << static_cast<int>(c.how) << " integer "
                                    << c.integerScale << " canvas " << c.canvasW << "x" << c.canvasH
                                    << " in " << c.outW << "x" << c.outH);
    const CanvasPlacement p =
        placeCanvas(c.how, c.integerScale, c.canvasW, c.canvasH, c.outW, c.outH);
    EXPECT_EQ(p.src, c.src);
    EXPECT_EQ(p.dst, c.dst) << p.dst.x << "," << p.dst.y << " " << p.dst.w << "x" << p.dst.h;
  }
}

// A frame whose every pixel differs from its neighbours in each channel the format has.
std::unique_ptr<Surface> patternFrame(int w, int h, const PixelFormatDesc& f) {
  auto frame = Surface::create(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 7919 + y * 104729 + 12345);
      frame->set(x, y, v & (f.r | f.g | f.b));
    }
  return frame;
}

struct ScaleCase {
  int srcW, srcH, dstW, dstH;
  PixelFormatDesc format;
};

const ScaleCase kScales[] = {
    {400, 300, 400, 300, kFormat32},  // shown as it is
    {400, 300, 400, 300, kFormat16},  {400, 300, 400, 300, kFormat24},
    {400, 300, 1000, 750, kFormat32},  // enlarged: eight output pixels a permutation
    {400, 300, 1000, 750, kFormat16}, {401, 299, 1366, 768, kFormat24},
    {400, 300, 200, 150, kFormat32},                              // reduced
    {400, 300, 123, 77, kFormat16},   {7, 5, 20, 13, kFormat32},  // narrower than a block
};

TEST(FrameScalerTest, EveryOutputPixelShowsTheCanvasPixelUnderItsCentre) {
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " at " << c.dstW << "x" << c.dstH
                                    << ", " << c.format.depth << " bits");
    auto frame = patternFrame(c.srcW, c.srcH, c.format);
    const std::vector<uint32_t> table16 =
        c.format.depth == 16 ? screenTable16(c.format) : std::vector<uint32_t>{};
    const int outW = c.dstW + 9, outH = c.dstH + 6;
    const PixelRect dst{5, 2, c.dstW, c.dstH};
    std::vector<uint32_t> pixels(static_cast<size_t>(outW) * outH, 0xABABABABu);
    const OutputBuffer out{reinterpret_cast<uint8_t*>(pixels.data()), outW * 4, outW, outH};
    clearOutside(out, dst);
    Scaler scaler;
    scaler.fit(c.srcW, c.srcH, c.dstW, c.dstH);
    int outTop = -1, outBottom = -1;
    drawRows(*frame, c.format, table16, scaler, out, dst, 0, c.srcH, outTop, outBottom);
    EXPECT_EQ(outTop, dst.y);
    EXPECT_EQ(outBottom, dst.y + dst.h);

    int wrong = 0;
    for (int y = 0; y < outH; ++y)
      for (int x = 0; x < outW; ++x) {
        uint32_t want = 0;
        if (x >= dst.x && x < dst.x + dst.w && y >= dst.y && y < dst.y + dst.h) {
          const int sx = static_cast<int>((2 * int64_t{x - dst.x} + 1) * c.srcW / (2 * c.dstW));
          const int sy = static_cast<int>((2 * int64_t{y - dst.y} + 1) * c.srcH / (2 * c.dstH));
          want = toScreen(frame->get(sx, sy), c.format);
        }
        const uint32_t got = pixels[static_cast<size_t>(y) * outW + x];
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(FrameScalerTest, ChangedRowsWriteOnlyTheOutputRowsShowingThem) {
  auto frame = patternFrame(40, 30, kFormat32);
  const int outW = 100, outH = 75;
  std::vector<uint32_t> pixels(static_cast<size_t>(outW) * outH, 0xABABABABu);
  const OutputBuffer out{reinterpret_cast<uint8_t*>(pixels.data()), outW * 4, outW, outH};
  const PixelRect dst{0, 0, outW, outH};
  Scaler scaler;
  scaler.fit(40, 30, outW, outH);
  int outTop = -1, outBottom = -1;
  drawRows(*frame, kFormat32, {}, scaler, out, dst, 10, 12, outTop, outBottom);
  // Output rows 25..29 have their centres over canvas rows 10 and 11: (2y + 1) * 30 / 150.
  EXPECT_EQ(outTop, 25);
  EXPECT_EQ(outBottom, 30);
  for (int y = 0; y < outH; ++y) {
    const bool written = y >= outTop && y < outBottom;
    EXPECT_EQ(pixels[static_cast<size_t>(y) * outW] != 0xABABABABu, written) << "row " << y;
  }
}

}  // namespace
}  // namespace kx::platform
