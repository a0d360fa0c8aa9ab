// Process-wide platform state over SDL: shutting SDL down at the end of the process.
#include <SDL.h>

#include "platform/system/system.h"

namespace kx::platform {

void shutdown() {
  SDL_Quit();
}

}  // namespace kx::platform
