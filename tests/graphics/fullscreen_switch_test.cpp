// Alt+Enter between full screen and the window, the run's window flags (a full-screen display
// shown in a scaled window, scaling by whole multiples) and the comfortable window size, on
// SDL's dummy video driver (a 1024 x 768 display).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_library.h"
#include "graphics/graphics_state.h"
#include "host/host_system.h"
#include "input/input_library.h"
#include "language/core_library.h"
#include "platform/video/display.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"
#include "runtime/runtime.h"
#include "support/library_calls.h"
#include "support/run_module.h"

namespace kx {
namespace {

// The library's commands by registered text.
template <class R, class... A>
R call(const char* text, A... args) {
  return kxtest::call<R>(graphicsLibrary(), text, args...);
}

// Where the window is, its client size and whether it covers the display. (SDL's dummy driver
// has no sizing border to give, so the border is checked under a real X server instead.)
struct WindowShape {
  int x, y, w, h;
  bool fullScreen;
  bool operator==(const WindowShape&) const = default;
};

std::ostream& operator<<(std::ostream& o, const WindowShape& s) {
  return o << s.x << "," << s.y << " " << s.w << "x" << s.h << (s.fullScreen ? " full screen" : "");
}

class Switch : public testing::Test {
 protected:
  void start(int32_t windowFlags) {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, windowFlags, cause);
    ASSERT_NE(host_, nullptr) << cause;
    run_state::set(false, host_);
    ASSERT_TRUE(coreLibrary().create(cause));
    if (input_) {
      ASSERT_TRUE(inputLibrary().create(cause)) << cause;
    }
    ASSERT_TRUE(graphicsLibrary().create(cause)) << cause;
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      graphicsLibrary().destroy();
      if (input_) inputLibrary().destroy();
      coreLibrary().destroy();
    }
    run_state::clear();
    if (host_) HostSystem::destroy(host_);
  }

  GraphicsDevice& device() { return *graphicsState().device; }
  void graphics(int w, int h, int depth, int mode) {
    call<void>("Graphics%width%height%depth=0%mode=0", w, h, depth, mode);
  }
  WindowShape shape() {
    WindowShape s{};
    platform::Window& w = host_->window();
    w.position(s.x, s.y);
    w.clientSize(s.w, s.h);
    s.fullScreen = w.fullScreen();
    return s;
  }
  void key(SDL_Scancode code, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = host_->window().id();
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    host_->pump();
  }
  void altEnter() { key(SDL_SCANCODE_RETURN, KMOD_LALT); }
  // The colour of the client area's centre pixel as last shown.
  uint32_t shownCentre() {
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    EXPECT_TRUE(device().display().readOutput(out, ow, oh));
    return out.empty() ? 0 : out[static_cast<size_t>(oh / 2) * ow + ow / 2] & 0xFFFFFF;
  }
  std::vector<int> output() {
    int x, y, w, h;
    device().display().outputRect(x, y, w, h);
    return {x, y, w, h};
  }

  kxtest::RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
  bool started_ = false;
  bool input_ = false;
};

// A window display goes to full screen and comes back at the size, place and sizing border it
// had; the program's buffers, their pixels and its picture stay as they were throughout.
TEST_F(Switch, AltEnterTakesAWindowToFullScreenAndBack) {
  struct {
    int mode;
    DisplayState state;
  } cases[] = {{2, DisplayState::Window}, {3, DisplayState::ScaledWindow}};
  start(0);
  for (const auto& c : cases) {
    graphics(320, 240, 0, c.mode);
    if (c.mode == 3) host_->window().setClientSize(500, 420);
    host_->window().setPosition(40, 50);
    host_->pump();
    const WindowShape before = shape();
    ASSERT_FALSE(before.fullScreen);
    int32_t front = call<int32_t>("%FrontBuffer"), back = call<int32_t>("%BackBuffer");
    device().backCanvas()->fill(Rect{0, 0, 320, 240}, 0x3366CC);
    call<void>("Flip%vwait=1", 0);

    altEnter();
    EXPECT_TRUE(shape().fullScreen) << c.mode;
    EXPECT_EQ(host_->displayState(), DisplayState::FullScreen);
    EXPECT_EQ(device().display().presentation(), platform::Presentation::FullScreen);
    EXPECT_EQ(output(), (std::vector<int>{0, 0, 1024, 768})) << c.mode;
    EXPECT_EQ(shownCentre(), 0x3366CCu) << c.mode;
    // The program draws on as before, and its frames fill the screen.
    device().backCanvas()->fill(Rect{0, 0, 320, 240}, 0xCC9933);
    call<void>("Flip%vwait=1", 0);
    EXPECT_EQ(shownCentre(), 0xCC9933u) << c.mode;

    altEnter();
    EXPECT_EQ(shape(), before) << c.mode;
    EXPECT_EQ(host_->displayState(), c.state);
    EXPECT_EQ(call<int32_t>("%FrontBuffer"), front);
    EXPECT_EQ(call<int32_t>("%BackBuffer"), back);
    EXPECT_EQ(device().frontCanvas()->readPixel(10, 10), 0xCC9933u);
    EXPECT_EQ(shownCentre(), 0xCC9933u) << c.mode;
    EXPECT_EQ(call<int32_t>("%GraphicsWidth"), 320);
  }
}

// A full-screen display goes to a scaled window of the canvas size, centred; moved and resized
// there, it comes back to that size and place after full screen again. In the window, losing the
// focus does not pause the program.
TEST_F(Switch, AltEnterTakesFullScreenToAScaledWindowThatKeepsItsPlace) {
  start(0);
  graphics(320, 200, 32, 1);
  ASSERT_TRUE(shape().fullScreen);
  device().backCanvas()->fill(Rect{0, 0, 320, 200}, 0xFF0000);
  call<void>("Flip%vwait=1", 0);

  altEnter();
  WindowShape w = shape();
  EXPECT_EQ(w, (WindowShape{(1024 - 320) / 2, (768 - 200) / 2, 320, 200, false}));
  EXPECT_EQ(host_->displayState(), DisplayState::ScaledWindow);
  EXPECT_EQ(shownCentre(), 0xFF0000u);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  focus.window.windowID = host_->window().id();
  SDL_PushEvent(&focus);
  host_->pump();
  EXPECT_FALSE(host_->paused());
  EXPECT_EQ(debugger_.events(), std::vector<std::string>{});

  host_->window().setClientSize(640, 400);
  host_->window().setPosition(7, 9);
  host_->pump();
  // Full-screen buffers still exchange on Flip, now stretched over the window.
  device().backCanvas()->fill(Rect{0, 0, 320, 200}, 0x00FF00);
  call<void>("Flip%vwait=1", 0);
  EXPECT_EQ(output(), (std::vector<int>{0, 0, 640, 400}));
  EXPECT_EQ(shownCentre(), 0x00FF00u);
  EXPECT_EQ(device().backCanvas()->readPixel(0, 0), 0xFF0000u);

  altEnter();
  EXPECT_TRUE(shape().fullScreen);
  EXPECT_EQ(host_->displayState(), DisplayState::FullScreen);
  altEnter();
  EXPECT_EQ(shape(), (WindowShape{7, 9, 640, 400, false}));

  // Closing the display while in the window leaves no full screen behind.
  call<void>("EndGraphics");
  EXPECT_FALSE(shape().fullScreen);
}

TEST_F(Switch, OnlyAFreshAltEnterSwitches) {
  start(0);
  graphics(320, 240, 0, 2);
  const WindowShape before = shape();
  key(SDL_SCANCODE_RETURN, KMOD_NONE);
  key(SDL_SCANCODE_RETURN, KMOD_LALT, true);
  key(SDL_SCANCODE_A, KMOD_LALT);
  key(SDL_SCANCODE_RETURN, KMOD_LCTRL);
  EXPECT_EQ(shape(), before);
  key(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
  EXPECT_TRUE(shape().fullScreen);
  // The window display closed while full screen gives the window back.
  graphics(200, 100, 0, 2);
  EXPECT_EQ(shape(), (WindowShape{before.x, before.y, 200, 100, false}));
}

// In full screen the keyboard is read from the queue by the program's key queries; Alt+Enter
// still reaches the display (and not the program), also when a query comes before the pump.
TEST_F(Switch, AltEnterReachesTheDisplayPastFullScreenKeyReading) {
  input_ = true;
  start(0);
  std::map<std::string, void*> input;
  inputLibrary().link([&input](const char* name, void* fn) { input[name] = fn; });
  auto keyDown = reinterpret_cast<int32_t (*)(int32_t)>(input["%KeyDown%key"]);
  auto keyHit = reinterpret_cast<int32_t (*)(int32_t)>(input["%KeyHit%key"]);
  ASSERT_NE(keyDown, nullptr);
  graphics(320, 240, 32, 1);
  host_->pump();
  keyDown(1);
  key(SDL_SCANCODE_A, KMOD_NONE);  // pumped: the feed takes it
  EXPECT_EQ(keyDown(30), 1);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = host_->window().id();
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  EXPECT_EQ(keyDown(28), 0);  // the query pulls the queue before the pump sees it
  EXPECT_EQ(keyHit(28), 0);
  EXPECT_TRUE(shape().fullScreen);
  host_->pump();
  EXPECT_FALSE(shape().fullScreen);
  EXPECT_EQ(host_->displayState(), DisplayState::ScaledWindow);
  altEnter();
  EXPECT_TRUE(shape().fullScreen);
  EXPECT_EQ(keyHit(28), 0);
}

// An Alt held in the window and let go in full screen, where a key query reads its release,
// leaves no Alt held behind for the window: back there by Alt+Enter with the other Alt, every
// key reaches the program again.
TEST_F(Switch, AltLetGoInFullScreenKeepsNoKeyFromTheWindow) {
  input_ = true;
  start(0);
  std::map<std::string, void*> input;
  inputLibrary().link([&input](const char* name, void* fn) { input[name] = fn; });
  auto keyDown = reinterpret_cast<int32_t (*)(int32_t)>(input["%KeyDown%key"]);
  ASSERT_NE(keyDown, nullptr);
  const auto release = [this](SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.windowID = host_->window().id();
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  };
  graphics(320, 240, 0, 2);
  host_->pump();
  key(SDL_SCANCODE_LALT, KMOD_LALT);
  altEnter();
  ASSERT_TRUE(shape().fullScreen);
  release(SDL_SCANCODE_RETURN);
  release(SDL_SCANCODE_LALT);
  EXPECT_EQ(keyDown(56), 0);  // the query takes both releases from the queue
  key(SDL_SCANCODE_RALT, KMOD_RALT);
  key(SDL_SCANCODE_RETURN, KMOD_RALT);
  ASSERT_FALSE(shape().fullScreen);
  EXPECT_EQ(host_->displayState(), DisplayState::Window);
  release(SDL_SCANCODE_RETURN);
  release(SDL_SCANCODE_RALT);
  host_->pump();
  key(SDL_SCANCODE_ESCAPE, KMOD_NONE);
  EXPECT_EQ(keyDown(1), 1);
  release(SDL_SCANCODE_ESCAPE);
  host_->pump();
  EXPECT_EQ(keyDown(1), 0);
}

// The run asks for full screen in a window: a full-screen display (two buffers of their own, the
// asked depth) opens in a resizable window of the canvas size, centred; Alt+Enter takes it to
// full screen and back.
TEST_F(Switch, AFullScreenDisplayOpensInAScaledWindowWhenTheRunAsks) {
  start(kWindowInsteadOfFullScreen);
  graphics(640, 480, 16, 1);
  EXPECT_EQ(shape(), (WindowShape{192, 144, 640, 480, false}));
  EXPECT_EQ(host_->displayState(), DisplayState::ScaledWindow);
  EXPECT_FALSE(device().windowed());
  EXPECT_EQ(call<int32_t>("%GraphicsDepth"), 16);
  device().backCanvas()->fill(Rect{0, 0, 640, 480}, 0xFFFFFF);
  call<void>("Flip%vwait=1", 0);
  EXPECT_EQ(shownCentre(), 0xFFFFFFu);
  EXPECT_EQ(device().backCanvas()->readPixel(0, 0), 0u);
  altEnter();
  EXPECT_TRUE(shape().fullScreen);
  altEnter();
  EXPECT_EQ(shape(), (WindowShape{192, 144, 640, 480, false}));
  // Window modes are what they always are.
  graphics(300, 200, 0, 2);
  EXPECT_EQ(shape().w, 300);
  EXPECT_FALSE(host_->window().resizable());
}

// Whole multiples: the canvas at the largest whole multiple that fits, centred, black around it;
// below one multiple the canvas is scaled down to fit.
TEST_F(Switch, IntegerScaleShowsWholeMultiplesOnly) {
  start(kWindowIntegerScale);
  struct {
    int mode, w, h;
    int clientW, clientH;  // 0: as opened
    std::vector<int> out;
  } cases[] = {
      {1, 300, 200, 0, 0, {62, 84, 900, 600}},     {1, 640, 480, 0, 0, {192, 144, 640, 480}},
      {3, 200, 150, 500, 400, {50, 50, 400, 300}}, {3, 200, 150, 150, 100, {0, 0, 150, 100}},
      {2, 200, 150, 0, 0, {0, 0, 200, 150}},
  };
  for (const auto& c : cases) {
    graphics(c.w, c.h, 32, c.mode);
    if (c.clientW) {
      host_->window().setClientSize(c.clientW, c.clientH);
      host_->pump();
    }
    device().backCanvas()->fill(Rect{0, 0, c.w, c.h}, 0x8040C0);
    call<void>("Flip%vwait=1", 0);
    EXPECT_EQ(output(), c.out) << c.mode << " " << c.w;
    std::vector<uint32_t> px;
    int ow = 0, oh = 0;
    ASSERT_TRUE(device().display().readOutput(px, ow, oh));
    EXPECT_EQ(px[0] & 0xFFFFFF, c.out[0] > 0 ? 0u : 0x8040C0u) << c.mode << " " << c.w;
    EXPECT_EQ(shownCentre(), 0x8040C0u);
  }
}

// The comfortable size follows the desktop's scale, lowered until the window fits the display.
TEST(ComfortableWindow, FollowsTheDesktopScaleWithinTheDisplay) {
  std::string cause;
  auto window = platform::Window::create("scale", false, cause);
  ASSERT_NE(window, nullptr) << cause;
  const char* old = std::getenv("GDK_SCALE");
  std::string kept = old ? old : "";
  struct {
    const char* scale;
    int w, h, expected;
  } cases[] = {{"2", 320, 240, 2}, {"3", 320, 240, 3}, {"4", 320, 240, 3}, {"2", 640, 480, 1},
               {"", 320, 240, 1},  {"0", 320, 240, 1}, {"x", 320, 240, 1}};
  for (const auto& c : cases) {
    setenv("GDK_SCALE", c.scale, 1);
    EXPECT_EQ(platform::comfortableWindowScale(0, c.w, c.h), c.expected) << c.scale << " " << c.w;
  }
  if (old)
    setenv("GDK_SCALE", kept.c_str(), 1);
  else
    unsetenv("GDK_SCALE");
}

}  // namespace
}  // namespace kx
