// Process-wide platform state over SDL: its subsystems started and stopped under one lock, and
// SDL shut down at the end of the process.
#include <SDL.h>

#include <mutex>

#include "platform/system/sdl_subsystems.h"
#include "platform/system/system.h"

namespace kx::platform {
namespace {

std::mutex& subsystemLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

int startSdlSubsystems(Uint32 flags) {
  std::lock_guard<std::mutex> hold(subsystemLock());
  return SDL_InitSubSystem(flags);
}

void stopSdlSubsystems(Uint32 flags) {
  std::lock_guard<std::mutex> hold(subsystemLock());
  SDL_QuitSubSystem(flags);
}

void shutdown() {
  std::lock_guard<std::mutex> hold(subsystemLock());
  SDL_Quit();
}

}  // namespace kx::platform
