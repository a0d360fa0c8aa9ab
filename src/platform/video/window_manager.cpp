// Asking the X server whether a window manager runs, through the connection SDL opened.
#include "platform/video/window_manager.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kx::platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool gXError = false;

int noteXError(Display*, XErrorEvent*) {
  gXError = true;
  return 0;
}

// The window named by a window's supporting-WM-check property; None when it has none. A stale
// window id gives an error from the server, caught here rather than ending the process.
Window supportingWindow(Display* d, Window on, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (XGetWindowProperty(d, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return found;
}

bool x11WindowManagerRuns(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  XSync(d, False);
  gXError = false;
  auto* previous = XSetErrorHandler(noteXError);
  const Window wm = supportingWindow(d, DefaultRootWindow(d), check);
  const bool runs = wm != None && supportingWindow(d, wm, check) == wm;
  XSync(d, False);
  XSetErrorHandler(previous);
  return runs && !gXError;
}
#endif

}  // namespace

bool windowManagerPlacesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND:
      return true;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
      return x11WindowManagerRuns(info.info.x11.display);
#endif
    default:
      return false;
  }
}

}  // namespace kx::platform
