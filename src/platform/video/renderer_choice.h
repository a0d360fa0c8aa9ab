// How frames reach the window: through an SDL renderer where one runs on a GPU, else straight
// into the window surface, else through whatever renderer SDL can make.
#pragma once

#include <SDL.h>

#include <string>

namespace kx::platform {

// The window surfaces frames are written straight into: 32-bit pixels with red highest.
bool isScreenSurface(const SDL_Surface& s);

// Chooses for the window (dropping a renderer it has already): renderer is the one made, or
// null when frames go straight into the window surface, and then name is "window surface".
// False with the cause in error when neither can be had.
bool chooseRenderer(SDL_Window* window, SDL_Renderer*& renderer, std::string& name,
                    std::string& error);

}  // namespace kx::platform
