#include "host/host_system.h"

#include <algorithm>
#include <mutex>

#include "host/timer.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/low_arena.h"
#include "runtime/runtime.h"

namespace kx {
namespace {

// Process-wide host state. The mutex orders the async operations of other threads against
// the creation and destruction of the HostSystem.
std::mutex gHostMutex;
std::atomic<HostSystem*> gCurrent{nullptr};
std::atomic<Debugger*> gDebugger{nullptr};

}  // namespace

HostSystem::HostSystem(void* instance, std::unique_ptr<platform::Window> window)
    : instance_(instance), window_(std::move(window)) {}

HostSystem::~HostSystem() = default;

HostSystem* HostSystem::create(void* instance, Debugger* debugger, int32_t windowFlags,
                               std::string& cause) {
  std::unique_lock lock(gHostMutex);
  if (gCurrent.load()) {
    cause = "a program is already running";
    return nullptr;
  }
  gDebugger = debugger;
  auto window = platform::Window::create("Kestrix Runtime Window", (windowFlags & 1) != 0, cause);
  if (!window) {
    gDebugger = nullptr;
    return nullptr;
  }
  auto* host = new HostSystem(instance, std::move(window));
  host->drivers_ = platform::enumerateDisplays();
  lock.unlock();
  host->pump();
  lock.lock();
  gCurrent = host;
  return host;
}

void HostSystem::destroy(HostSystem* host) {
  if (!host) return;
  std::lock_guard lock(gHostMutex);
  if (gCurrent.load() != host) return;
  for (Timer* t : host->timers_) lowDelete(t);
  host->timers_.clear();
  if (host->graphics_) host->closeDisplay(host->graphics_);
  gCurrent = nullptr;
  gDebugger = nullptr;
  delete host;
  platform::shutdown();
}

void HostSystem::asyncPost(int message) {
  std::lock_guard lock(gHostMutex);
  if (gCurrent.load()) platform::postUserEvent(message);
}

void HostSystem::asyncEnd() {
  std::lock_guard lock(gHostMutex);
  HostSystem* h = gCurrent.load();
  if (!h) return;
  gDebugger = nullptr;
  h->ended_ = true;
  platform::postUserEvent(kMsgWake);
}

void HostSystem::pump() {
  ++pumps_;
  if (busy_) reportError("BUSY!");
  platform::Event e;
  while (true) {
    if (paused_ && !ended()) {
      if (!platform::waitEvent(e, 100)) continue;
    } else if (!platform::pollEvent(e)) {
      return;
    }
    if (e.kind == platform::Event::Kind::User) {
      if (e.code == kMsgPause) {
        if (!paused_) pauseRequest();
      } else if (e.code == kMsgResume) {
        if (paused_) resumeRequest();
      } else if (e.code == kMsgRepaint) {
        repaintTick();
      }
      continue;
    }
    dispatch(e);
  }
}

void HostSystem::dispatch(const platform::Event& e) {
  using K = platform::Event::Kind;
  if (busy_) return;
  switch (e.kind) {
    case K::Paint:
      if (display_ &&
          (displayState_ == DisplayState::ScaledWindow || displayState_ == DisplayState::Window))
        display_->paintWindow();
      break;
    case K::Close:
      closeRequested();
      break;
    case K::FocusLost:
      if (displayState_ == DisplayState::FullScreen && !paused_) pause();
      break;
    case K::FocusGained:
      if (displayState_ == DisplayState::FullScreen && paused_) resume();
      break;
    default:
      break;
  }
}

void HostSystem::closeRequested() {
  gDebugger = nullptr;
  ended_ = true;
  platform::postUserEvent(kMsgWake);
}

void HostSystem::stopProgram() {
  if (!paused_) pauseRequest();
  pump();
}

void HostSystem::pauseRequest() {
  if (displayState_ == DisplayState::FullScreen) window_->minimize();
  if (!paused_) pause();
}

void HostSystem::resumeRequest() {
  if (displayState_ == DisplayState::FullScreen) window_->raise();
  if (paused_) resume();
}

void HostSystem::pause() {
  busy_ = true;
  if (displayState_ == DisplayState::FullScreen && display_) display_->backupSurfaces();
  busy_ = false;
  paused_ = true;
  if (Debugger* d = gDebugger.load()) d->onStop();
}

void HostSystem::resume() {
  busy_ = true;
  if (displayState_ == DisplayState::FullScreen && display_) display_->restoreSurfaces();
  paused_ = false;
  busy_ = false;
  if (Debugger* d = gDebugger.load()) d->onRun();
}

Debugger* HostSystem::detach() {
  return gDebugger.exchange(nullptr);
}

void HostSystem::endSteps() {
  ended_ = true;
  platform::postUserEvent(kMsgWake);
  if (!paused_) {
    pauseRequest();
    pump();
  }
}

void HostSystem::reportError(const char* text) {
  Debugger* d = detach();
  if (!d) return;
  endSteps();
  d->onError(text);
}

void HostSystem::reportEnd(const char* text) {
  Debugger* d = detach();
  if (!d) return;
  endSteps();
  d->onEnd(text);
}

void HostSystem::reportLog(const char* text) {
  if (Debugger* d = gDebugger.load()) d->onLog(text);
}

void HostSystem::reportStatement(int32_t a, int32_t b) {
  if (Debugger* d = gDebugger.load()) d->onStatement(a, b);
  pump();
}

void HostSystem::reportEnter(int32_t a, int32_t b, int32_t c) {
  if (Debugger* d = gDebugger.load()) d->onEnter(a, b, c);
}

void HostSystem::reportLeave() {
  if (Debugger* d = gDebugger.load()) d->onLeave();
}

void HostSystem::delay(int32_t ms) {
  uint32_t deadline = platform::milliSecs() + static_cast<uint32_t>(ms);
  while (true) {
    pump();
    if (ended()) break;  // the program is ending: stop waiting at once
    int32_t remaining = static_cast<int32_t>(deadline - platform::milliSecs());
    if (remaining <= 0) break;
    platform::sleepMs(std::min(remaining, 100));
  }
}

void HostSystem::execFile(std::string_view commandLine) {
  pump();
  if (!platform::runAndWait(commandLine)) return;
  pump();
}

void HostSystem::setTitle(const char* title) {
  window_->setTitle(title);
}

uint32_t HostSystem::milliSecs() const {
  return platform::milliSecs();
}

Timer* HostSystem::createTimer(int32_t hertz) {
  if (hertz == 0) runtimeError("Integer divide by zero");
  Timer* t = lowNew<Timer>(std::chrono::milliseconds(1000 / hertz));
  timers_.insert(t);
  return t;
}

void HostSystem::freeTimer(Timer* timer) {
  if (timers_.erase(timer)) lowDelete(timer);
}

int32_t HostSystem::waitTimer(Timer* timer) {
  while (true) {
    if (ended()) return 0;
    if (timer->waitEvent(std::chrono::milliseconds(1000))) return timer->takeTicks();
    pump();
  }
}

}  // namespace kx
