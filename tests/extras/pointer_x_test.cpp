// HidePointer and ShowPointer in a real window on a virtual X screen: the cursor the X server
// shows over the program's window is read back through the XFixes extension while the program
// waits after each step. A hidden pointer shows a cursor image without one visible pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/run_module.h"

// Last: the X headers define macros (None, Status, Bool) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Whether the cursor shown now has a pixel that is not wholly transparent; false with no image.
bool cursorVisible(Display* display) {
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return false;
  bool visible = false;
  for (int i = 0; i < image->width * image->height; ++i)
    if ((image->pixels[i] >> 24) & 0xFF) visible = true;
  XFree(image);
  return visible;
}

// Asks until the cursor is as wanted; the time limit only keeps a broken run from hanging.
bool cursorBecomes(Display* display, bool visible) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (cursorVisible(display) == visible) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(PointerOnX, HiddenAndShownOverTheWindow) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  int event = 0, error = 0;
  ASSERT_TRUE(XFixesQueryExtension(display, &event, &error)) << "no XFixes on this server";
  std::string dir = (std::filesystem::temp_directory_path() / "kxpointer-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    kxtest::RunningProcess run(kxtest::kxrunCommand("extras_pointer", false, dir));
    const struct {
      const char* said;
      bool visible;
      const char* go;
    } steps[] = {{"onLog: shown", true, "go1"},
                 {"onLog: hidden", false, "go2"},
                 {"onLog: shown again", true, "go3"}};
    for (const auto& s : steps) {
      ASSERT_TRUE(run.waitForLine(s.said)) << s.said;
      EXPECT_TRUE(cursorBecomes(display, s.visible)) << s.said;
      std::ofstream(dir + "/" + s.go) << "go\n";
    }
    kxtest::ProcessResult r = run.finish();
    EXPECT_EQ(r.status, 0) << r.err;
  }
  std::filesystem::remove_all(dir);
  XCloseDisplay(display);
}

}  // namespace
