// Platform-internal: starting and stopping SDL's subsystems. SDL counts each subsystem's users
// without a lock, and the sound output opens on a thread of its own while the program's thread
// may start the joysticks or the window, so every start and stop goes through one lock here.
#pragma once

#include <SDL.h>

namespace kx::platform {

// SDL_InitSubSystem and SDL_QuitSubSystem under the lock; shutdown() takes it for SDL_Quit.
int startSdlSubsystems(Uint32 flags);  // SDL_InitSubSystem's result
void stopSdlSubsystems(Uint32 flags);

}  // namespace kx::platform
