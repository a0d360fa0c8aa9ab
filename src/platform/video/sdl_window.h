// Platform-internal: the SDL objects behind a Window, for the other platform files.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/video/window.h"

namespace kx::platform {

struct Window::Impl {
  SDL_Window* window = nullptr;
  // Whether a window manager places full-screen windows, asked at the first full-screen switch.
  std::optional<bool> windowManager;
};

inline SDL_Window* sdlWindow(Window& w) {
  return w.impl().window;
}

// The wheel steps of an SDL_MOUSEWHEEL event, away from the user positive whatever the
// system's "natural scrolling" setting flips.
inline int wheelSteps(const SDL_Event& s) {
  return s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.y : s.wheel.y;
}

// The SDL event type used for private messages (SDL_USEREVENT).
constexpr uint32_t kUserEventType = SDL_USEREVENT;

}  // namespace kx::platform
