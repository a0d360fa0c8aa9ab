// The display on SDL's dummy video driver: the library start, Graphics in every mode, the
// buffers and their pixels, Flip in a window and in full screen, the repaint timer, pacing,
// drivers and modes, pause backup, and what the presenter puts in the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/device_commands.h"
#include "graphics/display_driver.h"
#include "graphics/display_host.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_library.h"
#include "graphics/graphics_state.h"
#include "graphics/images.h"
#include "host/host_system.h"
#include "language/core_library.h"
#include "language/strings.h"
#include "platform/system/clock.h"
#include "platform/video/display.h"
#include "runtime/libraries.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"
#include "support/library_calls.h"
#include "support/run_module.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

// The library's commands by registered text.
template <class R, class... A>
R call(const char* text, A... args) {
  return kxtest::call<R>(graphicsLibrary(), text, args...);
}

class Gfx : public testing::Test {
 protected:
  void start(bool debug) {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
    run_state::set(debug, host_);
    ASSERT_TRUE(coreLibrary().create(cause));
    ASSERT_TRUE(graphicsLibrary().create(cause)) << cause;
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      graphicsLibrary().destroy();
      coreLibrary().destroy();
    }
    run_state::clear();
    if (host_) HostSystem::destroy(host_);
  }

  GraphicsDevice& device() { return *graphicsState().device; }
  Canvas* canvas(int32_t handle) { return fromHandle<Canvas>(handle); }
  void graphics(int w, int h, int depth, int mode) {
    call<void>("Graphics%width%height%depth=0%mode=0", w, h, depth, mode);
  }
  std::pair<int, int> clientSize() {
    int w = 0, h = 0;
    host_->window().clientSize(w, h);
    return {w, h};
  }

  kxtest::RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
  bool started_ = false;
};

TEST_F(Gfx, LibraryStartOpensA400By300WindowAndShowsIt) {
  start(true);
  EXPECT_TRUE(host_->window().visible());
  EXPECT_EQ(host_->displayState(), DisplayState::Window);
  EXPECT_EQ(clientSize(), std::make_pair(400, 300));
  EXPECT_EQ(call<int32_t>("%GraphicsWidth"), 400);
  EXPECT_EQ(call<int32_t>("%GraphicsHeight"), 300);
  EXPECT_EQ(call<int32_t>("%GraphicsDepth"), 32);
  GraphicsState& st = graphicsState();
  EXPECT_FALSE(st.programGraphics);
  EXPECT_EQ(st.colour, 0xFFFFFFFFu);
  EXPECT_EQ(st.clsColour, 0u);
  EXPECT_EQ(call<int32_t>("%GraphicsBuffer"), call<int32_t>("%FrontBuffer"));
  EXPECT_EQ(st.currentBuffer->colour(), 0xFFFFFFu);
}

TEST_F(Gfx, WindowBuffersAreDifferentHandlesOverTheSamePixels) {
  start(true);
  int32_t front = call<int32_t>("%FrontBuffer");
  int32_t back = call<int32_t>("%BackBuffer");
  ASSERT_NE(front, back);
  EXPECT_TRUE(device().isCanvas(canvas(front)));
  EXPECT_TRUE(device().isCanvas(canvas(back)));
  canvas(back)->writePixel(5, 7, 0x123456);
  EXPECT_EQ(canvas(front)->readPixel(5, 7), 0x123456u);
  canvas(front)->fill(Rect{0, 0, 400, 300}, 0x00FF00);
  EXPECT_EQ(canvas(back)->readPixel(399, 299), 0x00FF00u);
}

struct ModeCase {
  const char* name;
  bool debug;
  int depth, mode;
  DisplayState state;
  int canvasDepth;
  bool resizable;
};

class GfxModes : public Gfx, public testing::WithParamInterface<ModeCase> {};

TEST_P(GfxModes, GraphicsOpensTheDisplayTheModeAsksFor) {
  const ModeCase& c = GetParam();
  start(c.debug);
  graphics(640, 480, c.depth, c.mode);
  EXPECT_EQ(host_->displayState(), c.state);
  EXPECT_EQ(call<int32_t>("%GraphicsWidth"), 640);
  EXPECT_EQ(call<int32_t>("%GraphicsHeight"), 480);
  EXPECT_EQ(call<int32_t>("%GraphicsDepth"), c.canvasDepth);
  EXPECT_EQ(device().scaled(), c.resizable);
  // SDL's dummy driver has no sizing border to give; a fixed window never gets one.
  if (!c.resizable) {
    EXPECT_FALSE(host_->window().resizable());
  }
  EXPECT_EQ(host_->window().fullScreen(), c.state == DisplayState::FullScreen);
  if (c.state == DisplayState::Window) {
    EXPECT_EQ(clientSize(), std::make_pair(640, 480));
  }
  // A scaled window keeps the size it had (the 400 x 300 of the library start).
  if (c.state == DisplayState::ScaledWindow) {
    EXPECT_EQ(clientSize(), std::make_pair(400, 300));
  }
  EXPECT_TRUE(graphicsState().programGraphics);
  EXPECT_EQ(call<int32_t>("%GraphicsBuffer"), call<int32_t>("%FrontBuffer"));
  // Front and back share pixels only in a window.
  Canvas* front = canvas(call<int32_t>("%FrontBuffer"));
  Canvas* back = canvas(call<int32_t>("%BackBuffer"));
  EXPECT_EQ(&front->surface() == &back->surface(), false);
  EXPECT_EQ(front->surface().pixels() == back->surface().pixels(),
            c.state != DisplayState::FullScreen);
}

INSTANTIATE_TEST_SUITE_P(
    All, GfxModes,
    testing::Values(ModeCase{"Mode0Debug", true, 0, 0, DisplayState::Window, 32, false},
                    ModeCase{"Mode0NoDebug", false, 0, 0, DisplayState::FullScreen, 32, false},
                    ModeCase{"Mode1Depth16", true, 16, 1, DisplayState::FullScreen, 16, false},
                    ModeCase{"Mode1Depth24", true, 24, 1, DisplayState::FullScreen, 24, false},
                    ModeCase{"Mode1Depth32", true, 32, 1, DisplayState::FullScreen, 32, false},
                    ModeCase{"Mode2IgnoresDepth", true, 16, 2, DisplayState::Window, 32, false},
                    ModeCase{"Mode3Scaled", true, 0, 3, DisplayState::ScaledWindow, 32, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gfx, DepthZeroScoresThirtyTwoBitsHighest) {
  EXPECT_EQ(platform::deviceCaps(16).score(), 3);
  EXPECT_EQ(platform::deviceCaps(24).score(), 3);
  EXPECT_EQ(platform::deviceCaps(32).score(), 4);
  EXPECT_EQ(chooseFullScreenDepth(0), 32);
  for (int d : {16, 24, 32, 8}) EXPECT_EQ(chooseFullScreenDepth(d), d);
}

TEST_F(Gfx, FullScreenOfAnUnsupportedDepthFailsAndGivesTheWindowBack) {
  start(true);
  int x0, y0;
  host_->window().position(x0, y0);
  EXPECT_EQ(openDisplay(*host_, 640, 480, 8, 0, 0), nullptr);  // a display is open
  closeGraphics();
  EXPECT_EQ(openDisplay(*host_, 640, 480, 8, 0, 0), nullptr);
  EXPECT_EQ(openDisplay(*host_, 0, 480, 32, 0, 0), nullptr);
  EXPECT_EQ(openDisplay(*host_, 640, 480, 32, 5, 0), nullptr);  // no such driver
  EXPECT_EQ(host_->displayState(), DisplayState::None);
  EXPECT_FALSE(host_->window().fullScreen());
  EXPECT_EQ(clientSize(), std::make_pair(400, 300));
  ASSERT_TRUE(openGraphics(400, 300, 0, 0, 1, false));
}

TEST_F(Gfx, LeavingFullScreenRestoresTheWindow) {
  start(true);
  graphics(320, 240, 0, 2);
  ASSERT_EQ(clientSize(), std::make_pair(320, 240));
  graphics(640, 480, 32, 1);
  ASSERT_EQ(host_->displayState(), DisplayState::FullScreen);
  call<void>("EndGraphics");
  EXPECT_EQ(host_->displayState(), DisplayState::Window);
  EXPECT_FALSE(host_->window().fullScreen());
  EXPECT_EQ(clientSize(), std::make_pair(400, 300));
  EXPECT_FALSE(graphicsState().programGraphics);
}

TEST_F(Gfx, GraphicsAndEndGraphicsFreeImagesAndResetTheState) {
  start(true);
  int32_t image = call<int32_t>("%CreateImage%width%height%frames=1", 8, 8, 1);
  ASSERT_TRUE(isImage(fromHandle<Image>(image)));
  int32_t oldFront = call<int32_t>("%FrontBuffer");
  // EndGraphics before any Graphics only frees the images.
  call<void>("EndGraphics");
  EXPECT_FALSE(isImage(fromHandle<Image>(image)));
  EXPECT_EQ(call<int32_t>("%FrontBuffer"), oldFront);

  image = call<int32_t>("%CreateImage%width%height%frames=1", 8, 8, 1);
  call<void>("Color%red%green%blue", 10, 20, 30);
  call<void>("ClsColor%red%green%blue", 1, 2, 3);
  call<void>("AutoMidHandle%enable", 1);
  call<void>("TFormFilter%enable", 0);
  graphics(320, 200, 0, 2);
  EXPECT_FALSE(isImage(fromHandle<Image>(image)));
  GraphicsState& st = graphicsState();
  EXPECT_EQ(st.colour, 0xFFFFFFFFu);
  EXPECT_EQ(st.clsColour, 0u);
  EXPECT_TRUE(st.autoMidHandle);
  EXPECT_FALSE(st.tformFilter);
  EXPECT_EQ(st.currentBuffer, device().frontCanvas());
  EXPECT_EQ(st.currentBuffer->colour(), 0xFFFFFFu);
  EXPECT_EQ(st.currentBuffer->clsColour(), 0u);
}

TEST_F(Gfx, SetBufferResetsOriginViewportAndColours) {
  start(true);
  int32_t image = call<int32_t>("%CreateImage%width%height%frames=1", 20, 10, 1);
  int32_t buffer = call<int32_t>("%ImageBuffer%image%frame=0", image, 0);
  call<void>("Color%red%green%blue", 0, 255, 0);
  call<void>("SetBuffer%buffer", buffer);
  graphicsState().consoleX = 3;
  call<void>("Origin%x%y", 4, 5);
  call<void>("Viewport%x%y%width%height", 1, 1, 3, 3);
  call<void>("SetBuffer%buffer", buffer);
  Canvas* c = canvas(buffer);
  EXPECT_EQ(call<int32_t>("%GraphicsBuffer"), buffer);
  EXPECT_EQ(c->originX(), 0);
  EXPECT_EQ(c->originY(), 0);
  EXPECT_EQ(c->viewport(), (Rect{0, 0, 20, 10}));
  EXPECT_EQ(c->colour(), 0x00FF00u);
  EXPECT_EQ(graphicsState().consoleX, 0);
  // Freeing the image makes the front buffer current again.
  call<void>("FreeImage%image", image);
  EXPECT_EQ(call<int32_t>("%GraphicsBuffer"), call<int32_t>("%FrontBuffer"));
}

TEST_F(Gfx, FullScreenFlipShowsTheBackBufferAndExchangesThePixels) {
  start(true);
  graphics(64, 48, 32, 1);
  Canvas* front = canvas(call<int32_t>("%FrontBuffer"));
  Canvas* back = canvas(call<int32_t>("%BackBuffer"));
  front->fill(Rect{0, 0, 64, 48}, 0x0000FF);
  back->fill(Rect{0, 0, 64, 48}, 0xFF0000);
  uint64_t shown = device().display().presentCount();
  call<void>("Flip%vwait=1", 0);
  EXPECT_EQ(device().display().presentCount(), shown + 1);
  EXPECT_EQ(front->readPixel(10, 10), 0xFF0000u);
  EXPECT_EQ(back->readPixel(10, 10), 0x0000FFu);
  call<void>("Flip%vwait=1", 0);
  EXPECT_EQ(front->readPixel(63, 47), 0x0000FFu);
  EXPECT_EQ(back->readPixel(63, 47), 0xFF0000u);
}

TEST_F(Gfx, WindowFlipPresentsOnlyWhenTheBackBufferChanged) {
  start(true);
  Canvas* front = device().frontCanvas();
  Canvas* back = device().backCanvas();
  call<void>("Flip%vwait=1", 0);  // shows what the start drew
  uint64_t shown = device().display().presentCount();
  call<void>("Flip%vwait=1", 0);
  EXPECT_EQ(device().display().presentCount(), shown);
  back->plot(1, 1);
  call<void>("Flip%vwait=1", 0);
  EXPECT_EQ(device().display().presentCount(), shown + 1);
  EXPECT_EQ(front->changeCount(), back->changeCount());
  EXPECT_EQ(device().presentedCount(), back->changeCount());
  // In a window the back buffer still holds the frame just shown.
  EXPECT_EQ(back->readPixel(1, 1), 0xFFFFFFu);
}

TEST_F(Gfx, DrawingOnTheFrontBufferIsShownByTheRepaintTimer) {
  start(true);
  call<void>("Flip%vwait=1", 0);
  uint64_t shown = device().display().presentCount();
  device().frontCanvas()->plot(3, 3);
  // Nothing but the timer presents while the program only pumps (the bound keeps a broken
  // timer from hanging the test).
  auto start = Clock::now();
  while (device().display().presentCount() == shown &&
         Clock::now() - start < std::chrono::seconds(30))
    host_->delay(10);
  EXPECT_EQ(device().display().presentCount(), shown + 1);
  EXPECT_EQ(device().presentedCount(), device().frontCanvas()->changeCount());
  // Nothing new is drawn: the timer shows nothing more.
  host_->delay(250);
  EXPECT_EQ(device().display().presentCount(), shown + 1);
}

TEST_F(Gfx, TheRepaintTimerRunsOnTheRunsClock) {
  // In virtual time the repaint comes after 100 ms of the run's clock, however little real
  // time the waits take.
  platform::installClock(std::make_unique<platform::VirtualClock>());
  start(true);
  call<void>("Flip%vwait=1", 0);
  host_->delay(100);  // the first repaint of the open display, if any, is behind
  const uint64_t shown = device().display().presentCount();
  device().frontCanvas()->plot(3, 3);
  const uint32_t drawn = platform::milliSecs();
  for (int i = 0; i < 100 && device().display().presentCount() == shown; ++i) host_->delay(10);
  const uint32_t waited = platform::milliSecs() - drawn;
  EXPECT_EQ(device().display().presentCount(), shown + 1);
  EXPECT_GE(waited, 10u);
  EXPECT_LE(waited, 100u);
  graphicsLibrary().destroy();
  coreLibrary().destroy();
  started_ = false;
  platform::installClock(std::make_unique<platform::SteadyClock>());
}

TEST_F(Gfx, FlipAndVWaitPaceAtTheRefreshRate) {
  start(true);
  const int hz = device().refreshRate();
  ASSERT_GT(hz, 0);
  const auto period = std::chrono::nanoseconds(1'000'000'000LL / hz);
  call<void>("Flip%vwait=1", 1);
  auto t0 = Clock::now();
  for (int i = 0; i < 12; ++i) {
    device().backCanvas()->plot(i, 0);  // a changed frame each time
    call<void>("Flip%vwait=1", 1);
  }
  EXPECT_GE(Clock::now() - t0, period * 11);
  // Unchanged frames are paced too.
  t0 = Clock::now();
  for (int i = 0; i < 6; ++i) call<void>("Flip%vwait=1", 1);
  EXPECT_GE(Clock::now() - t0, period * 5);
  // VWait waits for one blank whatever its argument: six VWait 5 take at least five periods
  // and less than thirty VWait 1, which take at least 29 (a wait ends at the next blank, so
  // lateness does not add up).
  call<void>("VWait%frames=1", 1);
  t0 = Clock::now();
  for (int i = 0; i < 6; ++i) call<void>("VWait%frames=1", 5);
  const auto sixOfFive = Clock::now() - t0;
  EXPECT_GE(sixOfFive, period * 5);
  t0 = Clock::now();
  for (int i = 0; i < 30; ++i) call<void>("VWait%frames=1", 1);
  const auto thirtyOfOne = Clock::now() - t0;
  EXPECT_GE(thirtyOfOne, period * 29);
  EXPECT_LT(sixOfFive, thirtyOfOne);
  // Flip 0 does not wait for the display: thirty of them take less than thirty blanks.
  t0 = Clock::now();
  for (int i = 0; i < 30; ++i) {
    device().backCanvas()->plot(i, 1);
    call<void>("Flip%vwait=1", 0);
  }
  EXPECT_LT(Clock::now() - t0, thirtyOfOne);
}

TEST_F(Gfx, ScanLineStaysInsideTheDisplay) {
  start(true);
  for (int i = 0; i < 50; ++i) {
    int32_t line = call<int32_t>("%ScanLine");
    EXPECT_GE(line, 0);
    EXPECT_LT(line, 300);
  }
  EXPECT_EQ(call<int32_t>("%TotalVidMem"), 0);
  EXPECT_EQ(call<int32_t>("%AvailVidMem"), 0);
}

TEST_F(Gfx, DriversAndModes) {
  start(true);
  int32_t drivers = call<int32_t>("%CountGfxDrivers");
  ASSERT_GE(drivers, 1);
  Str name = call<Str>("$GfxDriverName%driver", 1);
  EXPECT_FALSE(takeString(name).empty());
  call<void>("SetGfxDriver%driver", 1);
  int32_t modes = call<int32_t>("%CountGfxModes");
  ASSERT_GT(modes, 0);
  for (int32_t m = 1; m <= modes; ++m) {
    int d = call<int32_t>("%GfxModeDepth%mode", m);
    EXPECT_TRUE(d == 16 || d == 24 || d == 32) << d;
  }
  struct {
    int w, h, d;
    bool exists;
  } cases[] = {{640, 480, 16, true}, {640, 480, 24, true},  {640, 480, 32, true},
               {800, 600, 32, true}, {1024, 768, 16, true}, {640, 480, 0, false},
               {640, 480, 8, false}, {641, 480, 32, false}};
  for (const auto& c : cases) {
    int32_t m = call<int32_t>("%FindGfxMode%width%height%depth", c.w, c.h, c.d);
    EXPECT_EQ(m != 0, c.exists) << c.w << "x" << c.h << "x" << c.d;
    EXPECT_EQ(call<int32_t>("%GfxModeExists%width%height%depth", c.w, c.h, c.d), c.exists ? 1 : 0);
    if (!m) continue;
    EXPECT_EQ(call<int32_t>("%GfxModeWidth%mode", m), c.w);
    EXPECT_EQ(call<int32_t>("%GfxModeHeight%mode", m), c.h);
    EXPECT_EQ(call<int32_t>("%GfxModeDepth%mode", m), c.d);
    // The first match: no earlier mode has the same values.
    for (int32_t k = 1; k < m; ++k)
      EXPECT_FALSE(call<int32_t>("%GfxModeWidth%mode", k) == c.w &&
                   call<int32_t>("%GfxModeHeight%mode", k) == c.h &&
                   call<int32_t>("%GfxModeDepth%mode", k) == c.d);
  }
  // Every listed mode opens in full screen.
  int32_t m = call<int32_t>("%FindGfxMode%width%height%depth", 800, 600, 16);
  graphics(call<int32_t>("%GfxModeWidth%mode", m), call<int32_t>("%GfxModeHeight%mode", m),
           call<int32_t>("%GfxModeDepth%mode", m), 1);
  EXPECT_EQ(call<int32_t>("%GraphicsDepth"), 16);
}

TEST_F(Gfx, FullScreenPauseKeepsEveryCanvasAndShowsTheFrontOnResume) {
  start(true);
  graphics(64, 48, 16, 1);
  int32_t image = call<int32_t>("%CreateImage%width%height%frames=1", 8, 8, 1);
  Canvas* frame = canvas(call<int32_t>("%ImageBuffer%image%frame=0", image, 0));
  frame->fill(Rect{0, 0, 8, 8}, 0xF80000);
  host_->pause();
  EXPECT_TRUE(frame->hasBackup());
  EXPECT_TRUE(device().frontCanvas()->hasBackup());
  EXPECT_TRUE(device().backCanvas()->hasBackup());
  uint64_t shown = device().display().presentCount();
  host_->resume();
  EXPECT_FALSE(frame->hasBackup());
  EXPECT_EQ(frame->readPixel(7, 7), 0xF80000u);
  EXPECT_EQ(device().display().presentCount(), shown + 1);
  EXPECT_EQ(debugger_.events(), (std::vector<std::string>{"onStop", "onRun"}));
}

// Losing the focus pauses a full-screen program (its surfaces kept) and regaining it resumes it;
// in a window neither does anything.
TEST_F(Gfx, FocusPausesOnlyAFullScreenProgram) {
  start(true);
  struct {
    int mode;
    std::vector<std::string> reports;
  } cases[] = {{1, {"onStop", "onRun"}}, {2, {}}, {3, {}}};
  size_t seen = 0;
  for (const auto& c : cases) {
    graphics(320, 240, 32, c.mode);
    for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = what;
      e.window.windowID = host_->window().id();
      SDL_PushEvent(&e);
    }
    host_->pump();
    EXPECT_FALSE(host_->paused());
    std::vector<std::string> all = debugger_.events();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), c.reports)
        << c.mode;
    seen = all.size();
  }
}

// Full screen in 16 and 24 bits: the presenter converts the frame; full intensity stays full.
TEST_F(Gfx, FullScreenFramesOfEveryDepthShowTheirColours) {
  start(true);
  struct {
    int depth;
    uint32_t drawn, shown;
  } cases[] = {
      {16, 0xFFFFFF, 0xFFFFFF}, {16, 0xFF0000, 0xFF0000}, {16, 0x000000, 0x000000},
      {16, 0x808080, 0x848284},  // 5-6-5 keeps 0x80, 0x80, 0x80; the high bits repeat below
      {24, 0x123456, 0x123456}, {24, 0xFFFFFF, 0xFFFFFF}, {32, 0x89ABCD, 0x89ABCD},
  };
  for (const auto& c : cases) {
    graphics(64, 48, c.depth, 1);
    device().backCanvas()->fill(Rect{0, 0, 64, 48}, c.drawn);
    call<void>("Flip%vwait=1", 0);
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(device().display().readOutput(out, ow, oh));
    EXPECT_EQ(out[static_cast<size_t>(oh / 2) * ow + ow / 2] & 0xFFFFFF, c.shown)
        << c.depth << " " << std::hex << c.drawn;
  }
}

// What the presenter puts in the window's client area.
struct OutputCase {
  const char* name;
  int mode;  // Graphics mode
  int w, h;
  int outX, outY, outW, outH;  // where the canvas lands; -1: the client size
};

class GfxOutput : public Gfx, public testing::WithParamInterface<OutputCase> {};

TEST_P(GfxOutput, TheWindowShowsTheCanvasAsItsModeAsks) {
  const OutputCase& c = GetParam();
  start(true);
  graphics(c.w, c.h, 32, c.mode);
  // A picture whose every pixel differs from its neighbours' rows and columns.
  Canvas* back = device().backCanvas();
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      back->writePixel(x, y, static_cast<uint32_t>((x * 7 % 256) << 16 | (y * 5 % 256) << 8 | 77));
  call<void>("Flip%vwait=1", 0);
  Canvas* shown = device().frontCanvas();
  auto check = [&](const char* frame) {
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(device().display().readOutput(out, ow, oh));
    int x0, y0, dw, dh;
    device().display().outputRect(x0, y0, dw, dh);
    EXPECT_EQ(x0, c.outX);
    EXPECT_EQ(y0, c.outY);
    EXPECT_EQ(dw, c.outW < 0 ? ow : c.outW);
    EXPECT_EQ(dh, c.outH < 0 ? oh : c.outH);
    int wrong = 0, bars = 0;
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        uint32_t got = out[static_cast<size_t>(y) * ow + x] & 0xFFFFFF;
        if (x < x0 || y < y0 || x >= x0 + dw || y >= y0 + dh) {
          bars += got != 0;
          continue;
        }
        // Nearest pixel: the canvas pixel under the centre of the window pixel, or (on an edge
        // between two canvas pixels) its neighbour.
        int sx = static_cast<int>((x - x0 + 0.5) * c.w / dw);
        int sy = static_cast<int>((y - y0 + 0.5) * c.h / dh);
        bool ok = false;
        for (int dy = -1; dy <= 1 && !ok; ++dy)
          for (int dx = -1; dx <= 1 && !ok; ++dx) {
            int px = std::clamp(sx + dx, 0, c.w - 1), py = std::clamp(sy + dy, 0, c.h - 1);
            ok =
                got == shown->readPixel(px, py) && (dw != c.w || dx == 0) && (dh != c.h || dy == 0);
          }
        wrong += !ok;
      }
    EXPECT_EQ(wrong, 0) << frame;
    EXPECT_EQ(bars, 0) << frame;
  };
  check("first frame");
  // A second frame that changes only a band of rows and one corner pixel: shown exactly too.
  back->fill(Rect{0, c.h / 3, c.w, c.h / 3 + 5}, 0x00FF00);
  back->writePixel(c.w - 1, c.h - 1, 0xFF00FF);
  call<void>("Flip%vwait=1", 0);
  shown = device().frontCanvas();
  check("second frame");
}

// The dummy display is 1024 x 768.
INSTANTIATE_TEST_SUITE_P(
    All, GfxOutput,
    testing::Values(OutputCase{"Window1to1", 2, 320, 200, 0, 0, 320, 200},
                    OutputCase{"ScaledWindow", 3, 200, 150, 0, 0, -1, -1},
                    OutputCase{"FullScreenSameAspect", 1, 640, 480, 0, 0, 1024, 768},
                    OutputCase{"FullScreenWide", 1, 800, 400, 0, 128, 1024, 512},
                    OutputCase{"FullScreenTall", 1, 300, 400, 224, 0, 576, 768}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx
