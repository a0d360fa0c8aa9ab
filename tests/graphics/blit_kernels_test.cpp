// Masked blits against simple references, pixel for pixel: every keyed copy kernel this
// processor runs on random rows, widths and keys, and Canvas::blit on random frames, masks,
// formats, origins, handles, viewports and source rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/canvas.h"
#include "platform/video/keyed_copy.h"
#include "platform/video/surface.h"

namespace platform = kx::platform;
using platform::KernelSet;

namespace {

struct NamedSet {
  KernelSet set;
  const char* name;
};
constexpr NamedSet kSets[] = {
    {KernelSet::kPortable, "portable"},
    {KernelSet::kAvx2, "AVX2"},
    {KernelSet::kAvx512, "AVX-512"},
};

// Pixel values drawn from a few colours, the key among them, so runs of keyed and unkeyed
// pixels of every length occur; the bytes above a pixel's size are random too.
uint32_t pixelValue(std::mt19937& rng, uint32_t key, int bpp) {
  const uint32_t used = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
  const uint32_t r = rng();
  switch (r % 4) {
    case 0:
    case 1:
      return key & used;
    case 2:
      return (key ^ (1u << (r >> 8) % (8 * bpp))) & used;  // one bit from the key
    default:
      return rng() & used;
  }
}

void putValue(uint8_t* p, uint32_t v, int bpp) {
  std::memcpy(p, &v, static_cast<size_t>(bpp));  // little-endian, as the surfaces store
}

uint32_t getValue(const uint8_t* p, int bpp) {
  uint32_t v = 0;
  std::memcpy(&v, p, static_cast<size_t>(bpp));
  return v;
}

// The reference: pixel by pixel, those that differ from the key.
void referenceKeyed(const platform::KeyedCopy& c, int bpp) {
  const uint32_t used = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const uint8_t* s = c.src + y * c.srcPitch + x * bpp;
      if (getValue(s, bpp) != (c.key & used)) std::memcpy(c.dst + y * c.dstPitch + x * bpp, s, bpp);
    }
}

}  // namespace

// Source buffers end exactly at the rectangle's last byte, so a kernel reading past a row shows
// under the address sanitizer; destination bytes around the rectangle must stay as they were.
TEST(KeyedCopyKernels, MatchTheReferenceOnRandomRows) {
  EXPECT_TRUE(platform::kernelSetRuns(KernelSet::kPortable));
  std::mt19937 rng(23);
  int setsRun = 0;
  for (const NamedSet& k : kSets) {
    if (!platform::kernelSetRuns(k.set)) continue;
    ++setsRun;
    for (int bpp : {2, 3, 4}) {
      const platform::KeyedCopyKernel kernel = platform::keyedCopyKernel(k.set, bpp);
      for (int trial = 0; trial < 400; ++trial) {
        const int w = trial < 70 ? trial + 1 : 1 + static_cast<int>(rng() % 100);
        const int h = 1 + static_cast<int>(rng() % 4);
        const int srcSkip = static_cast<int>(rng() % 5), dstSkip = static_cast<int>(rng() % 5);
        // Pitches a multiple of 4 bytes, as a surface's are.
        const ptrdiff_t srcPitch =
            (((w + srcSkip) * bpp + 3) & ~3) + 4 * static_cast<int>(rng() % 2);
        const ptrdiff_t dstPitch =
            (((w + dstSkip + 2) * bpp + 3) & ~3) + 4 * static_cast<int>(rng() % 2);
        const uint32_t key = rng();
        // Source: srcSkip pixels before the rectangle in its first row, nothing after its last.
        std::vector<uint8_t> src(static_cast<size_t>(srcSkip * bpp + (h - 1) * srcPitch + w * bpp));
        for (size_t i = 0; i + bpp <= src.size(); i += static_cast<size_t>(bpp))
          putValue(&src[i], pixelValue(rng, key, bpp), bpp);
        std::vector<uint8_t> dst(static_cast<size_t>(dstPitch * (h + 2)));
        for (uint8_t& b : dst) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> expected = dst;
        const size_t dstStart = static_cast<size_t>(dstPitch + (dstSkip + 1) * bpp);
        platform::KeyedCopy c{
            src.data() + srcSkip * bpp, srcPitch, dst.data() + dstStart, dstPitch, w, h, key};
        kernel(c);
        c.dst = expected.data() + dstStart;
        referenceKeyed(c, bpp);
        ASSERT_EQ(dst, expected) << k.name << " kernel, " << bpp << " bytes, " << w << " x " << h;
      }
    }
  }
  EXPECT_GE(setsRun, 1);
}

TEST(KeyedCopyKernels, TheChosenKernelIsOneOfTheSets) {
  for (int bpp : {2, 3, 4}) {
    bool found = false;
    for (const NamedSet& k : kSets)
      found |= platform::kernelSetRuns(k.set) &&
               platform::keyedCopyKernel(k.set, bpp) == platform::keyedCopyKernel(bpp);
    EXPECT_TRUE(found) << bpp;
  }
}

namespace {

std::unique_ptr<kx::Canvas> canvasOf(int w, int h, const platform::PixelFormatDesc& f) {
  return std::make_unique<kx::Canvas>(nullptr, platform::Surface::create(w, h, f));
}

// Canvas::blit written out pixel by pixel: source pixel (sx + i, sy + j) lands on
// (x + origin - handle + i, y + origin - handle + j) when it lies inside the source, its place
// inside the viewport, and (masked) it differs from the source's mask colour.
void referenceBlit(kx::Canvas& dst, int x, int y, kx::Canvas& src, int sx, int sy, int w, int h,
                   bool solid) {
  const kx::Rect& vp = dst.viewport();
  for (int64_t j = 0; j < h; ++j)
    for (int64_t i = 0; i < w; ++i) {
      const int64_t px = sx + i, py = sy + j;
      if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) continue;
      const int64_t dx = int64_t{x} + dst.originX() - src.handleX() + i;
      const int64_t dy = int64_t{y} + dst.originY() - src.handleY() + j;
      if (dx < vp.left || dx >= vp.right || dy < vp.top || dy >= vp.bottom) continue;
      const uint32_t v = src.surface().get(static_cast<int>(px), static_cast<int>(py));
      if (!solid && v == src.nativeMaskColour()) continue;
      dst.surface().set(static_cast<int>(dx), static_cast<int>(dy), v);
    }
}

int between(std::mt19937& rng, int lo, int hi) {  // [lo, hi]
  return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

}  // namespace

TEST(Canvas, BlitsMatchThePixelByPixelReference) {
  std::mt19937 rng(2027);
  for (const platform::PixelFormatDesc* f :
       {&platform::kFormat16, &platform::kFormat24, &platform::kFormat32}) {
    for (int trial = 0; trial < 300; ++trial) {
      const int fw = between(rng, 1, 45), fh = between(rng, 1, 20);
      auto frame = canvasOf(fw, fh, *f);
      const uint32_t mask = trial % 3 == 0 ? 0 : static_cast<uint32_t>(rng() & 0xFFFFFF);
      frame->setMaskColour(mask);
      const uint32_t colours[] = {mask, mask, 0xFFFFFF, static_cast<uint32_t>(rng() & 0xFFFFFF),
                                  static_cast<uint32_t>(rng() & 0xFFFFFF)};
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
          frame->surface().set(x, y, frame->format().toNative(colours[rng() % 5]));
      frame->touched(frame->sizeRect());
      frame->setHandle(between(rng, -5, fw + 5), between(rng, -5, fh + 5));

      const int dw = between(rng, 20, 70), dh = between(rng, 10, 30);
      auto ours = canvasOf(dw, dh, *f), theirs = canvasOf(dw, dh, *f);
      const int ox = between(rng, -10, 10), oy = between(rng, -10, 10);
      for (kx::Canvas* c : {ours.get(), theirs.get()}) {
        c->fill(c->sizeRect(), 0x123456);
        c->setOrigin(ox, oy);
      }
      if (trial % 2) {
        const kx::Rect vp{between(rng, -5, dw), between(rng, -5, dh), between(rng, 0, dw + 5),
                          between(rng, 0, dh + 5)};
        ours->setViewport(vp);
        theirs->setViewport(vp);
      }
      // Several blits from one frame: the first masked use of a frame and the later ones take
      // different ways (a frame without a keyed pixel is copied whole).
      for (int n = 0; n < 3; ++n) {
        const bool whole = rng() % 2 == 0;
        const int sx = whole ? 0 : between(rng, -8, fw), sy = whole ? 0 : between(rng, -8, fh);
        const int w = whole ? fw : between(rng, 0, fw + 10),
                  h = whole ? fh : between(rng, 0, fh + 10);
        const int x = between(rng, -fw - 10, dw + 10), y = between(rng, -fh - 10, dh + 10);
        const bool solid = rng() % 4 == 0;
        ours->blit(x, y, *frame, sx, sy, w, h, solid);
        referenceBlit(*theirs, x, y, *frame, sx, sy, w, h, solid);
      }
      for (int y = 0; y < dh; ++y)
        ASSERT_EQ(std::memcmp(ours->surface().row(y), theirs->surface().row(y),
                              static_cast<size_t>(dw) * ours->surface().bytesPerPixel()),
                  0)
            << f->depth << "-bit trial " << trial << " row " << y;
    }
  }
}
