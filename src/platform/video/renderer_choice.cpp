// Choosing between a renderer and the window surface: a GPU renderer where the machine has a
// GPU driver, the window surface where rendering would be done by the CPU anyway.
#include "platform/video/renderer_choice.h"

#include <cstring>
#include <filesystem>

#include "platform/system/pages.h"

namespace kx::platform {
namespace {

// Whether the machine has a device a GPU driver draws through: a kernel DRM node, or NVIDIA's
// control device. Without one every GL is a software rasteriser, which is not even tried:
// loading it alone costs the process tens of megabytes.
bool haveGpuDevice() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", ec);
}

// Whether a renderer draws with the CPU: SDL's software renderer, or a GL renderer over a
// software rasteriser (Mesa's llvmpipe or softpipe where no GPU driver runs, as on a virtual X
// server), which spends several times the CPU of writing the window surface and keeps threads
// and tens of megabytes of code besides. A GL renderer's context is current once it is made.
bool drawsInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (!name) return false;
  for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, rasteriser)) return true;
  return false;
}

}  // namespace

bool isScreenSurface(const SDL_Surface& s) {
  return s.format && s.format->BytesPerPixel == 4 && s.format->Rmask == 0xFF0000 &&
         s.format->Gmask == 0xFF00 && s.format->Bmask == 0xFF;
}

bool chooseRenderer(SDL_Window* window, SDL_Renderer*& renderer, std::string& name,
                    std::string& error) {
  renderer = nullptr;
  if (SDL_Renderer* old = SDL_GetRenderer(window)) SDL_DestroyRenderer(old);
  // A renderer on a GPU where there is one; a renderer that turns out to draw in software (a
  // hint can force one, and GL may run on a software rasteriser) gives way to the window
  // surface, kept in the window system's own memory rather than in a texture of a renderer.
  // Once a renderer was found to draw in software, later displays do not try again.
  static bool gpu = haveGpuDevice();
  if (gpu)
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (gpu && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer && drawsInSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    gpu = false;
  }
  if (!renderer) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Surface* s = SDL_GetWindowSurface(window); s && isScreenSurface(*s)) {
      name = "window surface";
      // New memory of the window system's: brought in at once. The first present draws every
      // pixel of it, bars included. A display opened on the surface the last one had (the
      // program's Graphics after the default display) finds its pages already there.
      static const void* populated = nullptr;
      const size_t bytes = static_cast<size_t>(s->pitch) * s->h;
      static size_t populatedBytes = 0;
      if (!SDL_MUSTLOCK(s) && (s->pixels != populated || bytes != populatedBytes)) {
        populatePages(s->pixels, bytes);
        populated = s->pixels;
        populatedBytes = bytes;
      }
    } else {
      renderer = SDL_CreateRenderer(window, -1, 0);
      if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer) {
        error = std::string("no renderer for the window (") + SDL_GetError() + ")";
        return false;
      }
    }
  }
  return true;
}

}  // namespace kx::platform
