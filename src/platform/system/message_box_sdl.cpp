// Message boxes over SDL's simple message box, falling back to standard error when no display
// can be reached.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/message_box.h"

namespace kx::platform {
namespace {

// A box needs a real display: not SDL's headless drivers, and a display server to talk to.
bool displayAvailable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen") ||
                 !std::strcmp(driver, "evdev")))
    return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

void showMessageBox(const char* caption, const char* text) {
  std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text);
  std::fflush(stderr);
  if (!displayAvailable()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "Error", text, nullptr);
}

}  // namespace kx::platform
