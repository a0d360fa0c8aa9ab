// The SDL side of input: whether keyboard and mouse can reach the program, the full-screen
// feed (key events and relative motion taken from SDL's queue at each read, relative mouse
// mode, what each read gives passing through the outside world), the pointer's visibility and
// placement.
#include <SDL.h>

#include <algorithm>

#include "platform/input/input_platform.h"
#include "platform/system/outside_world.h"
#include "platform/video/sdl_window.h"
#include "platform/video/window.h"

namespace kx::platform::input {
namespace {

// Buffered key events kept at most; older ones are dropped past it, as a full device buffer
// drops them, so a program that never reads keys does not grow without bound.
constexpr size_t kMaxBufferedKeys = 1024;

uint32_t buttonBit(int button) {
  return (button >= 1 && button <= 3) ? (uint32_t{1} << (button - 1)) : 0;
}

}  // namespace

bool keyboardAvailable(std::string& cause) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  cause = "no keyboard: SDL's video subsystem, through which keys arrive, is not running";
  return false;
}

bool mouseAvailable(std::string& cause) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  cause = "no mouse: SDL's video subsystem, through which the mouse arrives, is not running";
  return false;
}

FullScreenFeed::~FullScreenFeed() {
  if (acquired_) release();
}

void FullScreenFeed::acquire() {
  keys_.clear();
  dx_ = dy_ = dz_ = 0;
  held_ = 0;
  // Drop what SDL has queued so far: the fresh acquisition starts from now.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    // Drivers without a relative mode (the dummy one) still report motion deltas.
    SDL_SetRelativeMouseMode(SDL_TRUE);
  }
  acquired_ = true;
}

void FullScreenFeed::release() {
  acquired_ = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
  keys_.clear();
  dx_ = dy_ = dz_ = 0;
  held_ = 0;
}

void FullScreenFeed::take(const Event& e) {
  // Alt+Enter belongs to the display, which switches to the window.
  if (!acquired_ || isFullScreenToggle(e)) return;
  switch (e.kind) {
    case Event::Kind::KeyDown:
    case Event::Kind::KeyUp: {
      if (e.repeat) break;
      int code = keyCodeForScancode(e.scancode);
      if (code == 0) break;
      if (keys_.size() >= kMaxBufferedKeys) keys_.pop_front();
      keys_.push_back({code, e.kind == Event::Kind::KeyDown});
      break;
    }
    case Event::Kind::MouseMove:
      dx_ += e.dx;
      dy_ += e.dy;
      break;
    case Event::Kind::MouseDown:
      held_ |= buttonBit(e.button);
      break;
    case Event::Kind::MouseUp:
      held_ &= ~buttonBit(e.button);
      break;
    case Event::Kind::MouseWheel:
      // Bounded as motion is, so no count of steps overflows.
      dz_ = std::clamp(dz_ + std::clamp(e.y, -(1 << 24), 1 << 24), -(1 << 24), 1 << 24);
      break;
    default:
      break;
  }
}

void FullScreenFeed::drainQueue(bool keys, bool mouse) {
  if (!acquired_ || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  SDL_Event batch[32];
  if (keys) {
    int n;
    SDL_Event forThePump[4];
    int kept = 0;
    while ((n = SDL_PeepEvents(batch, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP)) > 0) {
      for (int i = 0; i < n; ++i) {
        Event e;
        e.kind = batch[i].type == SDL_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp;
        e.scancode = batch[i].key.keysym.scancode;
        e.repeat = batch[i].key.repeat != 0;
        e.alt = (batch[i].key.keysym.mod & KMOD_ALT) != 0;
        // Alt+Enter goes back to the queue, for the host's pump to hand to the display.
        if (isFullScreenToggle(e)) {
          if (kept < 4) forThePump[kept++] = batch[i];
          continue;
        }
        take(e);
      }
    }
    for (int i = 0; i < kept; ++i) SDL_PushEvent(&forThePump[i]);
  }
  if (mouse) {
    int n;
    while ((n = SDL_PeepEvents(batch, 32, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL)) > 0) {
      for (int i = 0; i < n; ++i) {
        const SDL_Event& s = batch[i];
        Event e;
        if (s.type == SDL_MOUSEMOTION) {
          e.kind = Event::Kind::MouseMove;
          e.dx = s.motion.xrel;
          e.dy = s.motion.yrel;
        } else if (s.type == SDL_MOUSEWHEEL) {
          e.kind = Event::Kind::MouseWheel;
          e.y = wheelSteps(s);
        } else {
          e.kind = s.type == SDL_MOUSEBUTTONDOWN ? Event::Kind::MouseDown : Event::Kind::MouseUp;
          e.button = s.button.button == SDL_BUTTON_LEFT     ? 1
                     : s.button.button == SDL_BUTTON_RIGHT  ? 2
                     : s.button.button == SDL_BUTTON_MIDDLE ? 3
                                                            : 0;
        }
        take(e);
      }
    }
  }
}

// What a read gives is taken live or from the recording; a replay has no use for the events
// the pump hands over meanwhile (the recorded reads already hold them), so it drops them.
int FullScreenFeed::readKeys(KeyEvent* out, int max) {
  const int64_t n = outsideValue(Reading::Value, [&] {
    drainQueue(true, false);
    return static_cast<int64_t>(std::min<size_t>(keys_.size(), static_cast<size_t>(max)));
  });
  const int count = static_cast<int>(std::clamp<int64_t>(n, 0, max));
  for (int i = 0; i < count; ++i) {
    // A key code and, in bit 8, pressed.
    const int64_t v = outsideValue(Reading::Value, [&] {
      const KeyEvent k = keys_.front();
      keys_.pop_front();
      return int64_t{k.code} | (k.pressed ? 256 : 0);
    });
    out[i] = {static_cast<int>(v & 255), (v & 256) != 0};
  }
  if (replaying()) keys_.clear();
  return count;
}

void FullScreenFeed::readMouse(int& dx, int& dy, uint32_t& held) {
  int liveDx = 0, liveDy = 0;
  const auto motion = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 24), int64_t{1} << 24));
  };
  dx = motion(outsideValue(Reading::Value, [&] {
    drainQueue(false, true);
    liveDx = dx_, liveDy = dy_;
    dx_ = dy_ = 0;
    return int64_t{liveDx};
  }));
  dy = motion(outsideValue(Reading::Value, [&] { return int64_t{liveDy}; }));
  held = static_cast<uint32_t>(outsideValue(Reading::Value, [&] { return int64_t{held_}; }) & 7);
  if (replaying()) dx_ = dy_ = 0;
}

int FullScreenFeed::readWheel() {
  const int64_t v = outsideValue(Reading::Value, [&] {
    drainQueue(false, true);
    const int steps = dz_;
    dz_ = 0;
    return int64_t{steps};
  });
  if (replaying()) dz_ = 0;
  return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 24), int64_t{1} << 24));
}

void showCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool cursorShown() {
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void warpPointer(Window& window, int x, int y) {
  SDL_WarpMouseInWindow(sdlWindow(window), x, y);
}

}  // namespace kx::platform::input
