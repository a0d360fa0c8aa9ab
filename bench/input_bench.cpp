// One frame's input query in a window: 50 queued key and mouse events taken by the host's pump,
// then KeyDown of the game's keys and three more, MouseX, MouseY and MouseDown. Yardsticks:
// the pump of 50 events alone (no input library) and the queries alone.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "graphics/display_host.h"
#include "host/host_system.h"
#include "input/input_library.h"
#include "runtime/run_state.h"
#include "support/library_handlers.h"
#include "support/run_module.h"

namespace kx {
namespace {

// Input cost is split into three cases that share one set-up: events pushed, pumped and queried;
// events pushed and pumped with no input library; and queries with no new events. Run brings up
// the host, optionally the input library, then a display, and takes them down in reverse. Commands
// are reached through handler, which finds a function by its declaration text, so each cast must
// match the real signature.
void* handler(const char* text) {
  return kxtest::handlersOf(inputLibrary()).at(text);
}

struct Run {
  explicit Run(bool withInput) {
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string cause;
    host = HostSystem::create(nullptr, &debugger, 0, cause);
    run_state::set(false, host);
    if (withInput) input = inputLibrary().create(cause);
    gfx = openDisplay(*host, 640, 480, 32, 0, 1);
    presentDisplay(*host, false);
  }
  ~Run() {
    if (gfx) closeDisplay(*host, gfx);
    if (input) inputLibrary().destroy();
    run_state::clear();
    HostSystem::destroy(host);
  }
  // The host is given this object's address, so it has to outlive the host; the destructor body
  // destroys the host before members go.
  kxtest::RecordingDebugger debugger;
  HostSystem* host = nullptr;
  GraphicsDevice* gfx = nullptr;
  bool input = false;
};

void pushFrameEvents(uint32_t window) {
  static const SDL_Scancode keys[] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_UP, SDL_SCANCODE_SPACE,
                                      SDL_SCANCODE_A, SDL_SCANCODE_RIGHT};
  // Odd steps move the mouse, even steps alternate key down and key up, two per key: steps 0 and 2
  // press and release LEFT. The 25 key events end on an unpaired press of SPACE at step 48, and
  // the last motion leaves the mouse at 637, 343.
  for (int i = 0; i < 50; ++i) {
    SDL_Event e{};
    if (i % 2) {
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = window;
      e.motion.x = (i * 13) % 640;
      e.motion.y = (i * 7) % 480;
    } else {
      e.type = (i / 2) % 2 ? SDL_KEYUP : SDL_KEYDOWN;
      e.key.windowID = window;
      e.key.keysym.scancode = keys[(i / 4) % 5];
    }
    SDL_PushEvent(&e);
  }
}

const int kKeys[8] = {1, 57, 200, 203, 205, 208, 30, 44};

int query() {
  // These four lookups run on every call, so their cost is part of the query time.
  auto keyDown = reinterpret_cast<int32_t (*)(int32_t)>(handler("%KeyDown%key"));
  auto mouseX = reinterpret_cast<int32_t (*)()>(handler("%MouseX"));
  auto mouseY = reinterpret_cast<int32_t (*)()>(handler("%MouseY"));
  auto mouseDown = reinterpret_cast<int32_t (*)(int32_t)>(handler("%MouseDown%button"));
  int sum = 0;
  for (int k : kKeys) sum += keyDown(k);
  return sum + mouseX() + mouseY() + mouseDown(1);
}

void BM_FrameInputQuery(benchmark::State& state) {
  Run run(true);
  uint32_t window = run.host->window().id();
  for (auto _ : state) {
    // Pushing is timed here and in the pump-only case alike, so the two figures can be compared.
    pushFrameEvents(window);
    run.host->pump();
    benchmark::DoNotOptimize(query());
  }
}
BENCHMARK(BM_FrameInputQuery);

void BM_PumpOf50EventsWithoutInput(benchmark::State& state) {
  Run run(false);
  uint32_t window = run.host->window().id();
  for (auto _ : state) {
    pushFrameEvents(window);
    run.host->pump();
  }
}
BENCHMARK(BM_PumpOf50EventsWithoutInput);

void BM_QueriesAlone(benchmark::State& state) {
  Run run(true);
  for (auto _ : state) benchmark::DoNotOptimize(query());
}
BENCHMARK(BM_QueriesAlone);

}  // namespace
}  // namespace kx
