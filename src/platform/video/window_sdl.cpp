// Window and event queue over SDL2 video and events.
#include <SDL.h>

#include <atomic>

#include "platform/system/sdl_subsystems.h"
#include "platform/video/compose_cache.h"
#include "platform/video/sdl_window.h"
#include "platform/video/window.h"
#include "platform/video/window_manager.h"

namespace kx::platform {
namespace {

// Becomes true once create() has a window and false at the start of ~Window; the post functions
// drop their message while it is false. It is atomic because postUserEvent may run on any thread.
std::atomic<bool> gEventsReady{false};

// Shared by pollEvent and waitEvent. Fields that a kind does not use keep the defaults of Event,
// and an event with no kind of its own comes back as Other instead of being swallowed, so callers
// must expect events that need no action.
Event translate(const SDL_Event& s) {
  Event e;
  switch (s.type) {
    case SDL_WINDOWEVENT:
      switch (s.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          e.kind = Event::Kind::Paint;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          e.kind = Event::Kind::Close;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          e.kind = Event::Kind::FocusGained;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.kind = Event::Kind::FocusLost;
          break;
        // SDL sends SIZE_CHANGED for the program's own size changes too, so a call to
        // setClientSize can also come back as Resized.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          e.kind = Event::Kind::Resized;
          e.x = s.window.data1;
          e.y = s.window.data2;
          break;
        default:
          e.kind = Event::Kind::Other;
      }
      break;
    case SDL_QUIT:
      e.kind = Event::Kind::Close;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.kind = s.type == SDL_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp;
      e.scancode = s.key.keysym.scancode;
      e.repeat = s.key.repeat != 0;
      e.alt = (s.key.keysym.mod & KMOD_ALT) != 0;
      break;
    case SDL_MOUSEMOTION:
      e.kind = Event::Kind::MouseMove;
      e.x = s.motion.x;
      e.y = s.motion.y;
      e.dx = s.motion.xrel;
      e.dy = s.motion.yrel;
      // SDL's mask already has the bit order of Event::buttons: left and right held together give
      // 1 | 4 = 5.
      e.buttons = s.motion.state;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.kind = s.type == SDL_MOUSEBUTTONDOWN ? Event::Kind::MouseDown : Event::Kind::MouseUp;
      // SDL numbers the middle button 2 and the right one 3, the reverse of Event, hence the
      // mapping. Extra buttons still arrive as events, with button 0.
      e.button = s.button.button == SDL_BUTTON_LEFT     ? 1
                 : s.button.button == SDL_BUTTON_RIGHT  ? 2
                 : s.button.button == SDL_BUTTON_MIDDLE ? 3
                                                        : 0;
      e.x = s.button.x;
      e.y = s.button.y;
      // SDL's button event has no mask of held buttons, so it is asked for here; it tells the
      // state at translation, not at the time the event was queued.
      e.buttons = SDL_GetMouseState(nullptr, nullptr);
      break;
    case SDL_MOUSEWHEEL:
      e.kind = Event::Kind::MouseWheel;
      e.y = wheelSteps(s);
      break;
    default:
      if (s.type == kUserEventType) {
        e.kind = Event::Kind::User;
        e.code = s.user.code;
      } else {
        e.kind = Event::Kind::Other;
      }
  }
  return e;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Each successful start of the subsystems is paired with one stop: here if the window cannot be
// made, otherwise in ~Window. The window is a hidden 1 x 1 placeholder, which the caller sizes,
// places and shows.
std::unique_ptr<Window> Window::create(const char* title, bool topmost, std::string& error) {
  useComposeCache();
  if (startSdlSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display (") + SDL_GetError() + ")";
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  SDL_Window* w = SDL_CreateWindow(title, 0, 0, 1, 1, flags);
  if (!w) {
    // The cause is copied before the subsystems stop, as later SDL calls may replace the error
    // text.
    error = std::string("cannot create the window (") + SDL_GetError() + ")";
    stopSdlSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->window = w;
  gEventsReady = true;
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::~Window() {
  // Posting is turned off first, and the window goes before the video subsystem it depends on.
  gEventsReady = false;
  SDL_DestroyWindow(impl_->window);
  stopSdlSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::show() {
  SDL_ShowWindow(impl_->window);
}
void Window::hide() {
  SDL_HideWindow(impl_->window);
}
bool Window::visible() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0;
}
void Window::minimize() {
  SDL_MinimizeWindow(impl_->window);
}
void Window::raise() {
  SDL_RestoreWindow(impl_->window);
  SDL_RaiseWindow(impl_->window);
}
void Window::setTitle(const char* title) {
  SDL_SetWindowTitle(impl_->window, title);
}
std::string Window::title() const {
  return SDL_GetWindowTitle(impl_->window);
}
uint32_t Window::id() const {
  return SDL_GetWindowID(impl_->window);
}

void Window::setClientSize(int w, int h) {
  SDL_SetWindowSize(impl_->window, w, h);
}
void Window::clientSize(int& w, int& h) const {
  SDL_GetWindowSize(impl_->window, &w, &h);
}
void Window::setPosition(int x, int y) {
  SDL_SetWindowPosition(impl_->window, x, y);
}
void Window::position(int& x, int& y) const {
  SDL_GetWindowPosition(impl_->window, &x, &y);
}
void Window::centre(int displayIndex) {
  // The macro packs the display index into a special coordinate value, so both axes take the same
  // argument.
  SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex));
}
void Window::setResizable(bool on) {
  SDL_SetWindowResizable(impl_->window, on ? SDL_TRUE : SDL_FALSE);
}
bool Window::resizable() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_RESIZABLE) != 0;
}
// The window manager is asked about once, at the first switch to full screen, and the answer is
// kept in Impl for the window's life. Leaving full screen neither asks nor reads it.
bool Window::setFullScreen(bool on, int displayIndex) {
  if (on && !impl_->windowManager)
    impl_->windowManager = windowManagerPlacesFullScreen(impl_->window);
  // The optional is read only when on is true, and then the lines above have filled it.
  if (on && !*impl_->windowManager) {
    SDL_Rect bounds;
    // Without a window manager the full-screen request alone does not move or resize the
    // window: it is made to cover the display first. (Where one runs this is left to it: a
    // window already covering the display would not change, and SDL would wait out its time
    // for the change.)
    if (SDL_GetDisplayBounds(displayIndex, &bounds) == 0) {
      // Bounds are in desktop coordinates: a 1920 x 1080 display to the right of another that size
      // starts at x = 1920, so position matters as well as size.
      SDL_SetWindowPosition(impl_->window, bounds.x, bounds.y);
      SDL_SetWindowSize(impl_->window, bounds.w, bounds.h);
    }
  }
  return SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}
bool Window::fullScreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes this bit, so the test holds for the mode setFullScreen
  // asks for.
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// SDL may gather new system events during this call, so it belongs on the thread that started
// video. On false, e is left untouched.
bool pollEvent(Event& e) {
  SDL_Event s;
  if (!SDL_PollEvent(&s)) return false;
  e = translate(s);
  return true;
}

bool waitEvent(Event& e, int timeoutMs) {
  SDL_Event s;
  if (!SDL_WaitEventTimeout(&s, timeoutMs)) return false;
  e = translate(s);
  return true;
}

void postUserEvent(int code) {
  if (!gEventsReady) return;
  SDL_Event s{};
  s.type = kUserEventType;
  s.user.code = code;
  SDL_PushEvent(&s);
}

// Repeats are refused because holding the keys down would otherwise switch back and forth.
bool isFullScreenToggle(const Event& e) {
  return e.kind == Event::Kind::KeyDown && e.alt && !e.repeat &&
         (e.scancode == SDL_SCANCODE_RETURN || e.scancode == SDL_SCANCODE_KP_ENTER);
}

}  // namespace kx::platform

namespace kx::platform {

void postCloseRequest() {
  if (!gEventsReady) return;
  SDL_Event s{};
  // translate turns SDL_QUIT into the same Close as the window's own close event.
  s.type = SDL_QUIT;
  SDL_PushEvent(&s);
}

namespace {
// The pointer and buttons as scripted input last left them; real mouse events do not update them.
// They have no locking, so the mouse post functions should share one thread.
int gPointerX = 0, gPointerY = 0;
uint32_t gButtons = 0;

// Any number but 1 and 2 counts as the middle button, matching the choice in postMouseButton, so a
// press and its release change the same bit.
uint32_t buttonMask(int button) {
  return button == 1 ? SDL_BUTTON_LMASK : button == 2 ? SDL_BUTTON_RMASK : SDL_BUTTON_MMASK;
}
}  // namespace

void postKey(int scancode, bool down) {
  if (!gEventsReady) return;
  SDL_Event s{};
  s.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  s.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  s.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  s.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  SDL_PushEvent(&s);
}

void postMouseMove(int x, int y) {
  // Motion is measured from the last posted position: from (100, 50) to (130, 40) it is (30, -10).
  // It is worked out before postMouseMotion overwrites that position.
  postMouseMotion(x, y, x - gPointerX, y - gPointerY);
}

void postMouseMotion(int x, int y, int dx, int dy) {
  if (!gEventsReady) return;
  SDL_Event s{};
  s.type = SDL_MOUSEMOTION;
  s.motion.x = x;
  s.motion.y = y;
  s.motion.xrel = dx;
  s.motion.yrel = dy;
  s.motion.state = gButtons;
  gPointerX = x;
  gPointerY = y;
  SDL_PushEvent(&s);
}

void postMouseWheel(int steps) {
  if (!gEventsReady) return;
  SDL_Event s{};
  s.type = SDL_MOUSEWHEEL;
  s.wheel.y = steps;
  // With the normal direction, wheelSteps passes the count on without changing its sign.
  s.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  s.wheel.mouseX = gPointerX;
  s.wheel.mouseY = gPointerY;
  SDL_PushEvent(&s);
}

void postMouseButton(int button, bool down) {
  if (!gEventsReady) return;
  SDL_Event s{};
  s.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  s.button.button = static_cast<Uint8>(button == 1   ? SDL_BUTTON_LEFT
                                       : button == 2 ? SDL_BUTTON_RIGHT
                                                     : SDL_BUTTON_MIDDLE);
  s.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  s.button.clicks = 1;
  s.button.x = gPointerX;
  s.button.y = gPointerY;
  // Later posted motions carry this mask: with left held (1), pressing right gives 5, and
  // releasing left then leaves 4.
  gButtons = down ? gButtons | buttonMask(button) : gButtons & ~buttonMask(button);
  SDL_PushEvent(&s);
}

}  // namespace kx::platform
