// Sprite drawing: a frame of 10,000 or 50,000 masked 32 x 32 images drawn onto a 640 x 480
// buffer at scattered places (some cut by its edges), against SDL's run-length-encoded
// colour-key blit of the same pixels at the same places. Before timing, both draw one frame onto
// buffers of their own and the benchmark stops with an error unless the pixels are the same.
// The keyed copy kernels are also timed alone, every set the processor runs.
// SDL is used here only as the yardstick; the runtime reaches it through src/platform/.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/canvas.h"
#include "platform/video/keyed_copy.h"

namespace {

using kx::Canvas;
namespace platform = kx::platform;

constexpr int kBufferW = 640, kBufferH = 480, kSprite = 32;

struct Place {
  int x, y;
};

// Scattered places from a fixed sequence; about one sprite in ten crosses an edge.
std::vector<Place> places(int n) {
  std::vector<Place> out;
  uint32_t r = 12345;
  auto next = [&r](int range) {
    r = r * 1664525u + 1013904223u;
    return static_cast<int>((r >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < n; ++i)
    out.push_back({next(kBufferW + 16) - 16 - 8, next(kBufferH + 16) - 16 - 8});
  return out;
}

std::unique_ptr<Canvas> makeCanvas(int w, int h, const platform::PixelFormatDesc& f) {
  return std::make_unique<Canvas>(nullptr, platform::Surface::create(w, h, f));
}

// A sprite-like frame: a filled ellipse of varied colours with a hole, on the black mask colour.
std::unique_ptr<Canvas> spriteFrame(const platform::PixelFormatDesc& f) {
  auto c = makeCanvas(kSprite, kSprite, f);
  for (int y = 0; y < kSprite; ++y)
    for (int x = 0; x < kSprite; ++x) {
      const double dx = (x + 0.5) / kSprite - 0.5, dy = (y + 0.5) / kSprite - 0.5;
      const double d = dx * dx + dy * dy;
      if (d < 0.25 && d > 0.01)
        c->surface().set(x, y, c->format().toNative(0x406080u + x * 0x030507u + y * 0x050301u));
    }
  return c;
}

Uint32 sdlFormatOf(const platform::PixelFormatDesc& f) {
  return f.depth == 16   ? SDL_PIXELFORMAT_RGB565
         : f.depth == 24 ? SDL_PIXELFORMAT_RGB24
                         : SDL_PIXELFORMAT_RGB888;
}

SDL_Surface* sdlSurfaceOver(Canvas& c) {
  platform::Surface& s = c.surface();
  return SDL_CreateRGBSurfaceWithFormatFrom(s.pixels(), s.width(), s.height(), s.format().depth,
                                            s.pitch(), sdlFormatOf(s.format()));
}

void drawOurs(Canvas& buffer, Canvas& frame, const std::vector<Place>& at) {
  for (const Place& p : at) buffer.blit(p.x, p.y, frame, 0, 0, kSprite, kSprite, false);
}

void drawSdl(SDL_Surface* src, SDL_Surface* dst, const std::vector<Place>& at) {
  for (const Place& p : at) {
    SDL_Rect to{p.x, p.y, kSprite, kSprite};
    SDL_BlitSurface(src, nullptr, dst, &to);
  }
}

SDL_Surface* rleSprite(Canvas& frame) {
  SDL_Surface* src = sdlSurfaceOver(frame);
  SDL_SetColorKey(src, SDL_TRUE, frame.nativeMaskColour());
  SDL_SetSurfaceRLE(src, 1);
  return src;
}

bool samePixels(const platform::PixelFormatDesc& f, const std::vector<Place>& at) {
  auto frame = spriteFrame(f);
  auto ours = makeCanvas(kBufferW, kBufferH, f), theirs = makeCanvas(kBufferW, kBufferH, f);
  ours->fill(ours->sizeRect(), 0x123456);
  theirs->fill(theirs->sizeRect(), 0x123456);
  SDL_Surface* src = rleSprite(*frame);
  SDL_Surface* dst = sdlSurfaceOver(*theirs);
  drawOurs(*ours, *frame, at);
  drawSdl(src, dst, at);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
  for (int y = 0; y < kBufferH; ++y)
    if (std::memcmp(ours->surface().row(y), theirs->surface().row(y),
                    static_cast<size_t>(kBufferW) * ours->surface().bytesPerPixel()) != 0)
      return false;
  return true;
}

const platform::PixelFormatDesc& formatArg(int64_t depth) {
  return platform::formatForDepth(static_cast<int>(depth));
}

// Args: sprites per frame, depth.
void BM_DrawImageMaskedSprites(benchmark::State& state) {
  const platform::PixelFormatDesc& f = formatArg(state.range(1));
  const std::vector<Place> at = places(static_cast<int>(state.range(0)));
  if (!samePixels(f, at)) {
    state.SkipWithError("the pixels differ from SDL's");
    return;
  }
  auto frame = spriteFrame(f);
  auto buffer = makeCanvas(kBufferW, kBufferH, f);
  for (auto _ : state) {
    drawOurs(*buffer, *frame, at);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SdlRleColourKeySprites(benchmark::State& state) {
  const platform::PixelFormatDesc& f = formatArg(state.range(1));
  const std::vector<Place> at = places(static_cast<int>(state.range(0)));
  auto frame = spriteFrame(f);
  auto buffer = makeCanvas(kBufferW, kBufferH, f);
  SDL_Surface* src = rleSprite(*frame);
  SDL_Surface* dst = sdlSurfaceOver(*buffer);
  for (auto _ : state) {
    drawSdl(src, dst, at);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The keyed copy kernels alone, each set this processor runs, on the sprites that lie wholly
// inside the buffer: what a processor without the best set would draw with. Args: set (0
// portable, 1 AVX2, 2 AVX-512), depth.
void BM_KeyedCopyKernelSprites(benchmark::State& state) {
  const auto set = static_cast<platform::KernelSet>(state.range(0));
  if (!platform::kernelSetRuns(set)) {
    state.SkipWithError("this processor does not run the set");
    return;
  }
  const platform::PixelFormatDesc& f = formatArg(state.range(1));
  std::vector<Place> inside;
  for (const Place& p : places(50000))
    if (p.x >= 0 && p.y >= 0 && p.x + kSprite <= kBufferW && p.y + kSprite <= kBufferH)
      inside.push_back(p);
  auto frame = spriteFrame(f);
  auto buffer = makeCanvas(kBufferW, kBufferH, f);
  platform::Surface& src = frame->surface();
  platform::Surface& dst = buffer->surface();
  const int bpp = dst.bytesPerPixel();
  const platform::KeyedCopyKernel kernel = platform::keyedCopyKernel(set, bpp);
  for (auto _ : state) {
    for (const Place& p : inside)
      kernel({src.pixels(), src.pitch(), dst.row(p.y) + p.x * bpp, dst.pitch(), kSprite, kSprite,
              frame->nativeMaskColour()});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inside.size()));
}
BENCHMARK(BM_KeyedCopyKernelSprites)
    ->ArgsProduct({{0, 1, 2}, {32, 16, 24}})
    ->ArgNames({"set", "depth"})
    ->Unit(benchmark::kMillisecond);

void spriteArgs(benchmark::internal::Benchmark* b) {
  for (int depth : {32, 16, 24})
    for (int n : {10000, 50000}) b->Args({n, depth});
  b->ArgNames({"sprites", "depth"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DrawImageMaskedSprites)->Apply(spriteArgs);
BENCHMARK(BM_SdlRleColourKeySprites)->Apply(spriteArgs);

}  // namespace
