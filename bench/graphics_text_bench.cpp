// Text and font loading on SDL's dummy video driver: Text of a 40-character line in 24-pixel
// Arial onto a 640 x 480 buffer (goal: under 20 µs), beside a plain solid copy of the same
// line-sized block as the yardstick; LoadFont of 24-pixel bold Arial (goal: under 5 ms), and
// the rasterising alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_library.h"
#include "graphics/graphics_state.h"
#include "host/host_system.h"
#include "language/core_library.h"
#include "language/strings.h"
#include "platform/fonts/font_raster.h"
#include "runtime/ptr32.h"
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
    reinterpret_cast<void (*)(int32_t, int32_t, int32_t, int32_t)>(
        handler("Graphics%width%height%depth=0%mode=0"))(640, 480, 0, 2);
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

using LoadFontFn = int32_t (*)(Str, int32_t, int32_t, int32_t, int32_t);
const char* const kLoadFont = "%LoadFont$fontname%height=12%bold=0%italic=0%underline=0";
const std::string kLine = "The quick brown fox jumps over a lazy dog";  // 40 characters

void BM_Text40CharsArial24(benchmark::State& state) {
  Session session;
  auto loadFont = reinterpret_cast<LoadFontFn>(handler(kLoadFont));
  auto setFont = reinterpret_cast<void (*)(int32_t)>(handler("SetFont%font"));
  auto text = reinterpret_cast<void (*)(int32_t, int32_t, Str, int32_t, int32_t)>(
      handler("Text%x%y$text%centre_x=0%centre_y=0"));
  setFont(loadFont(makeString("arial"), 24, 0, 0, 0));
  GraphicsState& st = graphicsState();
  st.currentBuffer->setColour(0xFFC040);
  state.counters["width"] = static_cast<double>(st.font->stringWidth(kLine));
  int y = 0;
  for (auto _ : state) {
    text(10, y, makeString(kLine), 0, 0);
    y = (y + 23) % 440;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_Text40CharsArial24);

// Yardstick: one solid copy of a block the size of the drawn line.
void BM_SolidCopyOfALineBlock(benchmark::State& state) {
  Session session;
  GraphicsDevice& device = *graphicsState().device;
  Font* font = device.loadFont("arial", 24, false, false, false);
  const int w = static_cast<int>(font->stringWidth(kLine));
  Canvas* block = device.createCanvas(w, font->height());
  Canvas* target = device.frontCanvas();
  int y = 0;
  for (auto _ : state) {
    target->blit(10, y, *block, 0, 0, w, font->height(), true);
    y = (y + 23) % 440;
  }
}
BENCHMARK(BM_SolidCopyOfALineBlock);

void BM_LoadFontArial24Bold(benchmark::State& state) {
  Session session;
  auto loadFont = reinterpret_cast<LoadFontFn>(handler(kLoadFont));
  auto freeFont = reinterpret_cast<void (*)(int32_t)>(handler("FreeFont%font"));
  for (auto _ : state) {
    const int32_t f = loadFont(makeString("arial"), 24, 1, 0, 0);
    if (!f) std::abort();
    state.PauseTiming();
    freeFont(f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadFontArial24Bold)->Unit(benchmark::kMillisecond);

// The rasteriser's part of it: opening the face and drawing the 226 cells.
void BM_RasteriseArial24Bold(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto font = platform::RasterFont::open({"arial", 24, true, false, false, ""}, error);
    if (!font) std::abort();
    for (char32_t ch = 30; ch < 256; ++ch) benchmark::DoNotOptimize(font->drawChar(ch));
  }
}
BENCHMARK(BM_RasteriseArial24Bold)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx
