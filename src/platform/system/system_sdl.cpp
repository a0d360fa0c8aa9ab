#include <SDL.h>

#include "platform/system/system.h"

namespace kx::platform {

void shutdown() {
  SDL_Quit();
}

}  // namespace kx::platform
