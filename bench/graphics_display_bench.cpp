// CPU time of Flip on SDL's dummy video driver: a 640 x 480 back buffer changed by one pixel
// each frame and presented without waiting for the display (the wait of Flip 1 sleeps and costs
// no CPU). In a window the front canvas is uploaded and shown; in full screen the back buffer is
// shown and the buffers exchange their pixels. The WholeFrame cases show, each frame, a picture
// that differs from the last one in every row (two different pictures taking turns).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_library.h"
#include "graphics/graphics_state.h"
#include "host/host_system.h"
#include "language/core_library.h"
#include "runtime/libraries.h"
#include "runtime/run_state.h"
#include "support/library_handlers.h"

namespace kx {
namespace {

void* handler(const char* text) {
  return kxtest::handlersOf(graphicsLibrary()).at(text);
}

class Session {
 public:
  Session() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string cause;
    host_ = HostSystem::create(nullptr, nullptr, 0, cause);
    if (!host_) std::abort();
    run_state::set(false, host_);
    if (!coreLibrary().create(cause) || !graphicsLibrary().create(cause)) std::abort();
  }
  ~Session() {
    graphicsLibrary().destroy();
    coreLibrary().destroy();
    run_state::clear();
    HostSystem::destroy(host_);
  }

 private:
  HostSystem* host_;
};

void flipBench(benchmark::State& state, int depth, int mode) {
  Session session;
  reinterpret_cast<void (*)(int32_t, int32_t, int32_t, int32_t)>(
      handler("Graphics%width%height%depth=0%mode=0"))(640, 480, depth, mode);
  auto flip = reinterpret_cast<void (*)(int32_t)>(handler("Flip%vwait=1"));
  Canvas* back = graphicsState().device->backCanvas();
  int i = 0;
  for (auto _ : state) {
    back->plot(i++ % 640, 0);  // a changed frame, so every Flip presents
    flip(0);
  }
  state.SetItemsProcessed(state.iterations());
}

void wholeFrameBench(benchmark::State& state, int depth) {
  Session session;
  reinterpret_cast<void (*)(int32_t, int32_t, int32_t, int32_t)>(
      handler("Graphics%width%height%depth=0%mode=0"))(640, 480, depth, 1);
  auto flip = reinterpret_cast<void (*)(int32_t)>(handler("Flip%vwait=1"));
  Canvas* canvases[] = {graphicsState().device->backCanvas(),
                        graphicsState().device->frontCanvas()};
  for (int k = 0; k < 2; ++k)
    for (int y = 0; y < 480; ++y)
      canvases[k]->fill(
          Rect{0, y, 640, y + 1},
          static_cast<uint32_t>((y * 3 + k * 128) % 256 << 16 | (y % 7) * 30 << 8 | k * 200));
  for (auto _ : state) flip(0);
  state.SetItemsProcessed(state.iterations());
}

void BM_FlipWindow640x480(benchmark::State& state) {
  flipBench(state, 0, 2);
}
void BM_FlipFullScreen640x480x32(benchmark::State& state) {
  flipBench(state, 32, 1);
}
void BM_FlipFullScreen640x480x24(benchmark::State& state) {
  flipBench(state, 24, 1);
}
void BM_FlipFullScreen640x480x16(benchmark::State& state) {
  flipBench(state, 16, 1);
}
void BM_FlipFullScreen640x480x32WholeFrame(benchmark::State& state) {
  wholeFrameBench(state, 32);
}
void BM_FlipFullScreen640x480x16WholeFrame(benchmark::State& state) {
  wholeFrameBench(state, 16);
}

// The yardstick: SDL alone uploading a changed 640 x 480 frame into a streaming texture and
// presenting it, 1:1 in a window or scaled to fit the desktop in full screen.
void sdlFlipBench(benchmark::State& state, bool fullScreen) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Window* window =
      SDL_CreateWindow("yardstick", 0, 0, 640, 480, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  int ow = 640, oh = 480;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  SDL_Rect dst{0, 0, 640, 480};
  if (fullScreen) {
    dst.w = oh * 640 / 480 <= ow ? oh * 640 / 480 : ow;
    dst.h = dst.w * 480 / 640;
    dst.x = (ow - dst.w) / 2;
    dst.y = (oh - dst.h) / 2;
  }
  std::vector<uint32_t> pixels(640 * 480);
  int i = 0;
  for (auto _ : state) {
    pixels[i++ % 640] ^= 0xFFFFFF;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
  }
  state.SetItemsProcessed(state.iterations());
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
void BM_SdlFlipWindow640x480(benchmark::State& state) {
  sdlFlipBench(state, false);
}
void BM_SdlFlipFullScreen640x480(benchmark::State& state) {
  sdlFlipBench(state, true);
}

BENCHMARK(BM_FlipWindow640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlFlipWindow640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlFlipFullScreen640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipFullScreen640x480x32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipFullScreen640x480x24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipFullScreen640x480x16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipFullScreen640x480x32WholeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipFullScreen640x480x16WholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx
