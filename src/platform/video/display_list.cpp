// The displays a program can open on, with their modes, and the window scale that suits the
// display's density.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/video/display.h"

namespace kx::platform {
namespace {

// Resolutions every display offers: with desktop full screen scaling the canvas to fit, any of
// them opens whatever the monitor's own modes are.
constexpr struct {
  int width, height;
} kClassicSizes[] = {
    {320, 240},                                   // quarter VGA
    {kDefaultWindowWidth, kDefaultWindowHeight},  // the runtime's default window
    {512, 384},                                   //
    {640, 400},                                   //
    {640, 480},                                   // VGA
    {800, 600},                                   // SVGA
    {1024, 768},                                  // XGA
    {1152, 864},                                  //
    {1280, 960},                                  //
    {1280, 1024},                                 // SXGA
};

constexpr int kDepths[] = {16, 24, 32};

}  // namespace

std::vector<DisplayInfo> enumerateDisplays() {
  std::vector<DisplayInfo> out;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return out;
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    DisplayInfo info;
    const char* name = SDL_GetDisplayName(i);
    info.name = name && *name ? name : "Display " + std::to_string(i + 1);
    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(i, &desk) == 0) {
      info.desktopWidth = desk.w;
      info.desktopHeight = desk.h;
      info.refreshRate = desk.refresh_rate;
    }
    // Resolutions: the classic sizes, then the display's own modes, each once, ascending.
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : kClassicSizes) sizes.emplace_back(s.width, s.height);
    int m = SDL_GetNumDisplayModes(i);
    for (int k = 0; k < m; ++k) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(i, k, &mode) == 0 && mode.w > 0 && mode.h > 0)
        sizes.emplace_back(mode.w, mode.h);
    }
    if (info.desktopWidth > 0) sizes.emplace_back(info.desktopWidth, info.desktopHeight);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (auto [w, h] : sizes)
      for (int d : kDepths) info.modes.push_back({w, h, d});
    out.push_back(std::move(info));
  }
  return out;
}

int comfortableWindowScale(int displayIndex, int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  int scale = 1;
  const char* desktop = std::getenv("GDK_SCALE");
  float hdpi = 0;
  if (desktop && std::atoi(desktop) > 0) {
    scale = std::atoi(desktop);
  } else if (SDL_GetDisplayDPI(displayIndex, nullptr, &hdpi, nullptr) == 0 && hdpi > 0) {
    scale = static_cast<int>(std::lround(hdpi / 96.0f));
  }
  // A larger scale must fit the desktop's usable area (asked of the window system only then).
  SDL_Rect usable;
  if (scale > 1 && SDL_GetDisplayUsableBounds(displayIndex, &usable) == 0)
    while (scale > 1 && (width * scale > usable.w || height * scale > usable.h)) --scale;
  return std::max(scale, 1);
}

DeviceCaps deviceCaps(int depth) {
  return DeviceCaps{depth == 32, true, true, true};
}

}  // namespace kx::platform
