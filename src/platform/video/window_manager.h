// Platform-internal: whether the desktop's window manager places full-screen windows itself.
#pragma once

#include <SDL.h>

namespace kx::platform {

// True where a window manager runs that covers the display with a window asked to be full
// screen: any Wayland compositor, and on X11 one that announces itself (the supporting-WM
// check window of the desktop conventions, found on the root window and naming itself).
// Without one (a bare X server) a full-screen request leaves the window where it is.
bool windowManagerPlacesFullScreen(SDL_Window* window);

}  // namespace kx::platform
