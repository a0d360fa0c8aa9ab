// Pixel speed in the 32-bit format: a masked 64 x 55 frame drawn onto a 640 x 480 buffer against
// SDL's colour-keyed blit of the same pixels, tiling a 640 x 480 buffer against memcpy of the
// same bytes, and pixel-exact collision of a 64 x 55 and a 28 x 53 frame once their masks exist.
// SDL is used here only as the yardstick; the runtime reaches it through src/platform/.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/blits.h"
#include "graphics/canvas.h"
#include "graphics/collision.h"
#include "graphics/reference_pixels.h"

namespace {

using kx::Canvas;
namespace platform = kx::platform;

std::unique_ptr<Canvas> makeCanvas(int w, int h) {
  return std::make_unique<Canvas>(nullptr, platform::Surface::create(w, h, platform::kFormat32));
}

// A sprite-like frame: a filled ellipse of varied colours on the black mask colour.
std::unique_ptr<Canvas> spriteFrame(int w, int h) {
  auto c = makeCanvas(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      if (dx * dx + dy * dy < 0.25)
        c->surface().set(x, y, 0x102030u + x * 0x010203u + y * 0x30201u);
    }
  return c;
}

void BM_DrawImageMasked64x55(benchmark::State& state) {
  auto frame = spriteFrame(64, 55);
  auto buffer = makeCanvas(640, 480);
  int i = 0;
  for (auto _ : state) {
    buffer->blit(17 + (i & 255), 100 + (i & 127), *frame, 0, 0, 64, 55, false);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawImageMasked64x55);

void BM_SdlColourKeyBlit64x55(benchmark::State& state) {
  auto frame = spriteFrame(64, 55);
  auto buffer = makeCanvas(640, 480);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
      frame->surface().pixels(), 64, 55, 32, frame->surface().pitch(), SDL_PIXELFORMAT_RGB888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(
      buffer->surface().pixels(), 640, 480, 32, buffer->surface().pitch(), SDL_PIXELFORMAT_RGB888);
  SDL_SetColorKey(src, SDL_TRUE, 0);
  int i = 0;
  for (auto _ : state) {
    SDL_Rect to{17 + (i & 255), 100 + (i & 127), 64, 55};
    SDL_BlitSurface(src, nullptr, dst, &to);
    ++i;
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SdlColourKeyBlit64x55);

void BM_TileBlock640x480(benchmark::State& state) {
  auto frame = spriteFrame(64, 64);
  auto buffer = makeCanvas(640, 480);
  int i = 0;
  for (auto _ : state) {
    kx::tileCanvas(*buffer, *frame, i & 63, (i >> 3) & 63, true);
    ++i;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_TileBlock640x480);

void BM_MemcpyOf640x480(benchmark::State& state) {
  std::vector<uint8_t> from(640 * 480 * 4, 1), to(640 * 480 * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_MemcpyOf640x480);

// The boxes overlap; arg 0: the shapes touch (found early), 1: they do not (whole overlap read).
void BM_ImagesCollide64x55With28x53(benchmark::State& state) {
  auto a = spriteFrame(64, 55), b = spriteFrame(28, 53);
  const bool apart = state.range(0) == 1;
  const int x2 = apart ? 58 : 20, y2 = apart ? 40 : 1;
  kx::framesCollide(*a, 0, 0, *b, x2, y2);  // makes both masks
  bool hit = false;
  for (auto _ : state) {
    hit = kx::framesCollide(*a, 0, 0, *b, x2, y2);
    benchmark::DoNotOptimize(hit);
  }
  if (hit == apart) state.SkipWithError("unexpected collision result");
}
BENCHMARK(BM_ImagesCollide64x55With28x53)->Arg(0)->Arg(1);

}  // namespace

namespace {

// End points of a fan of 32 lines from the top-left corner across a 640 x 480 buffer.
template <class Draw>
void fanOf32(Draw draw) {
  for (int i = 0; i < 32; ++i) {
    if (i < 16)
      draw(0, 0, 639, i * 30);
    else
      draw(0, 0, (i - 16) * 40, 479);
  }
}

void BM_LineFan32(benchmark::State& state) {
  auto s = platform::Surface::create(640, 480, platform::kFormat32);
  const platform::SurfaceRect clip{0, 0, 640, 480};
  for (auto _ : state) {
    fanOf32([&](int x1, int y1, int x2, int y2) { s->line(x1, y1, x2, y2, clip, 0xFFFFFF); });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LineFan32)->Unit(benchmark::kMicrosecond);

void BM_LineFan32Bresenham(benchmark::State& state) {
  auto s = platform::Surface::create(640, 480, platform::kFormat32);
  for (auto _ : state) {
    fanOf32([&](int x1, int y1, int x2, int y2) {
      kx::reference::bresenham32(*s, x1, y1, x2, y2, 0xFFFFFF);
    });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LineFan32Bresenham)->Unit(benchmark::kMicrosecond);

void BM_LineFan32Reference(benchmark::State& state) {
  auto s = platform::Surface::create(640, 480, platform::kFormat32);
  const platform::SurfaceRect clip{0, 0, 640, 480};
  for (auto _ : state) {
    fanOf32([&](int x1, int y1, int x2, int y2) {
      kx::reference::line(*s, x1, y1, x2, y2, clip, 0xFFFFFF);
    });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LineFan32Reference)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Cls of a 640 x 480 buffer, and a masked 64 x 55 frame drawn onto it, with and without a
// collision mask kept for the buffer.
void clsBench(benchmark::State& state, bool mask) {
  auto buffer = makeCanvas(640, 480);
  if (mask) buffer->makeMask();
  for (auto _ : state) {
    buffer->cls();
    benchmark::ClobberMemory();
  }
}
void BM_ClsWithoutMask(benchmark::State& state) {
  clsBench(state, false);
}
void BM_ClsWithMask(benchmark::State& state) {
  clsBench(state, true);
}
BENCHMARK(BM_ClsWithoutMask)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClsWithMask)->Unit(benchmark::kMicrosecond);

void drawOntoBench(benchmark::State& state, bool mask) {
  auto frame = spriteFrame(64, 55);
  auto buffer = makeCanvas(640, 480);
  if (mask) buffer->makeMask();
  int i = 0;
  for (auto _ : state) {
    buffer->blit(17 + (i & 255), 100 + (i & 127), *frame, 0, 0, 64, 55, false);
    ++i;
    benchmark::ClobberMemory();
  }
}
void BM_MaskedDrawOntoBuffer(benchmark::State& state) {
  drawOntoBench(state, false);
}
void BM_MaskedDrawOntoMaskedBuffer(benchmark::State& state) {
  drawOntoBench(state, true);
}
BENCHMARK(BM_MaskedDrawOntoBuffer);
BENCHMARK(BM_MaskedDrawOntoMaskedBuffer);

}  // namespace
