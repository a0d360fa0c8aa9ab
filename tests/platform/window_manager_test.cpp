// Whether a window manager places full-screen windows, asked of a real X server (run under
// xvfb-run): a bare server has none; a root property naming a window counts only when that
// window names itself too; a property left naming a window that is gone is no manager and no
// crash.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/video/window_manager.h"

// Xlib last: its macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kx::platform {
namespace {

class WindowManagerCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("wm check", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    x_ = XOpenDisplay(nullptr);
    ASSERT_NE(x_, nullptr);
    check_ = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
  }
  void TearDown() override {
    if (x_) {
      XDeleteProperty(x_, DefaultRootWindow(x_), check_);
      XCloseDisplay(x_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();  // all of SDL, its session-bus connection included
  }
  void name(Window on, Window named) {
    XChangeProperty(x_, on, check_, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&named), 1);
    XSync(x_, False);
  }

  SDL_Window* window_ = nullptr;
  Display* x_ = nullptr;
  Atom check_ = None;
};

TEST_F(WindowManagerCheck, OnlyAManagerThatNamesItselfCounts) {
  EXPECT_FALSE(windowManagerPlacesFullScreen(window_));  // a bare server

  Window wm = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
  name(DefaultRootWindow(x_), wm);
  EXPECT_FALSE(windowManagerPlacesFullScreen(window_));  // the window does not confirm it
  name(wm, wm);
  EXPECT_TRUE(windowManagerPlacesFullScreen(window_));

  // The manager's window gone, the root still naming it.
  XDestroyWindow(x_, wm);
  XSync(x_, False);
  EXPECT_FALSE(windowManagerPlacesFullScreen(window_));
  EXPECT_FALSE(windowManagerPlacesFullScreen(window_));  // and again: nothing was left broken
}

}  // namespace
}  // namespace kx::platform
