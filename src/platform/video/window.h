// The host window and its event queue, over SDL2. Events are translated into our own small
// event record so that nothing outside the platform layer sees SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kx::platform {

struct Event {
  enum class Kind {
    None,
    Paint,  // the window was exposed
    Close,  // the user asked to close the window
    FocusGained,
    FocusLost,
    Resized,  // the client area changed size (x, y: new size)
    KeyDown,  // scancode: SDL scancode, repeat: auto-repeat
    KeyUp,
    MouseMove,  // x, y: client coordinates
    MouseDown,  // button: 1 left, 2 right, 3 middle
    MouseUp,
    MouseWheel,  // y: wheel steps
    User,        // code: the private message number (1025, 1026, 1027)
    Other,
  };
  Kind kind = Kind::None;
  int code = 0;
  bool alt = false;  // KeyDown, KeyUp: an Alt key is held
  int scancode = 0;
  bool repeat = false;
  int x = 0;
  int y = 0;
  int dx = 0;  // MouseMove: motion since the last one (relative mode: the only motion)
  int dy = 0;
  int button = 0;
  uint32_t buttons = 0;  // buttons still held (bit 0 left, bit 1 middle, bit 2 right)
};

class Window {
 public:
  // Starts the video subsystem and creates a hidden window. On failure returns null with the
  // cause in `error` (for instance when no display can be opened).
  static std::unique_ptr<Window> create(const char* title, bool topmost, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void show();
  void hide();
  bool visible() const;
  void minimize();
  void raise();  // restores and brings the window to the front
  void setTitle(const char* title);
  std::string title() const;
  uint32_t id() const;

  // Display handling: the client area's size and the window's position in screen pixels, the
  // sizing border, and desktop full screen on a display.
  void setClientSize(int w, int h);
  void clientSize(int& w, int& h) const;
  void setPosition(int x, int y);
  void position(int& x, int& y) const;
  void centre(int displayIndex);  // centred on the display (0-based)
  void setResizable(bool on);
  bool resizable() const;
  // Desktop full screen on the given display (0-based), or back to a window; false if refused.
  bool setFullScreen(bool on, int displayIndex);
  bool fullScreen() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Takes the next pending event; false when the queue is empty.
bool pollEvent(Event& e);
// Waits up to timeoutMs for an event; false on time-out.
bool waitEvent(Event& e, int timeoutMs);
// Posts a private message; safe from any thread while a window exists.
void postUserEvent(int code);
// Posts the window's close request, as if the user had closed it.
void postCloseRequest();
// Posts input to the window as if the user gave it (scripted input): a key by its SDL
// scancode, the pointer moved to client pixel (x, y), a mouse button (1 left, 2 right, 3
// middle) pressed or released where the pointer last was.
void postKey(int scancode, bool down);
void postMouseMove(int x, int y);
// The pointer moved to client pixel (x, y) with the given relative motion, which is what a
// full-screen reader counts: scripted input that places the pointer on a scaled canvas.
void postMouseMotion(int x, int y, int dx, int dy);
void postMouseButton(int button, bool down);
// The wheel turned by steps notches, away from the user positive.
void postMouseWheel(int steps);

// Alt+Enter (main or keypad Enter) pressed, not a repeat: the switch between full screen and
// the window that every display answers.
bool isFullScreenToggle(const Event& e);

}  // namespace kx::platform
