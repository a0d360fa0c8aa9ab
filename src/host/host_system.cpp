// The HostSystem: creation and destruction, the message pump and dispatch, pause and resume,
// the reports to the Debugger, the device factory and the system services.
#include "host/host_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/system_commands.h"
#include "host/timer.h"
#include "platform/system/clock.h"
#include "platform/system/outside_world.h"
#include "platform/system/process.h"
#include "platform/system/system.h"
#include "runtime/errors.h"
#include "runtime/libraries.h"
#include "runtime/low_arena.h"
#include "runtime/run_state.h"
#include "runtime/runtime.h"

namespace kx {
namespace {

// Process-wide host state. The mutex orders the async operations of other threads against
// the creation and destruction of the HostSystem.
std::mutex gHostMutex;
// Set as the last step of create and cleared in destroy before the delete, so a thread that holds
// the mutex and finds it non-null may use the host.
std::atomic<HostSystem*> gCurrent{nullptr};
// Null once the program is ending or a final report has been made, which silences every later
// report. Atomic because asyncEnd clears it from other threads; each report loads it once into a
// local for that reason.
std::atomic<Debugger*> gDebugger{nullptr};

DeviceMaker gMakers[kDeviceKinds];
HostSystem::FrameObserver gFrameObserver;
std::function<void()> gPumpHook;
std::function<int64_t()> gPumpHookDue;

// At most this many input events are kept for an input device not yet open.
constexpr size_t kHeldInputLimit = 256;

bool isInputEvent(platform::Event::Kind k) {
  using K = platform::Event::Kind;
  return k == K::KeyDown || k == K::KeyUp || k == K::MouseMove || k == K::MouseDown ||
         k == K::MouseUp;
}

// Pause hands the display its backup before the input devices are released; resume acquires
// the input devices before the display restores. Devices close audio, display, input first.
constexpr DeviceKind kPauseOrder[] = {DeviceKind::Graphics, DeviceKind::Input, DeviceKind::Audio,
                                      DeviceKind::Network, DeviceKind::FileSystem};
constexpr DeviceKind kResumeOrder[] = {DeviceKind::Input, DeviceKind::Graphics, DeviceKind::Audio,
                                       DeviceKind::Network, DeviceKind::FileSystem};
constexpr DeviceKind kCloseOrder[] = {DeviceKind::Audio, DeviceKind::Graphics, DeviceKind::Input,
                                      DeviceKind::Network, DeviceKind::FileSystem};

}  // namespace

// Returns a reference, so it has no way to report a missing host and aborts instead; callers that
// can do without one use hostIfAny.
HostSystem& host() {
  auto* h = static_cast<HostSystem*>(programHost());
  if (!h) {
    std::fprintf(stderr, "kestrix: a command needs the host but no program runs\n");
    std::abort();
  }
  return *h;
}

HostSystem* hostIfAny() {
  return static_cast<HostSystem*>(programHost());
}

void HostSystem::install() {
  HostProvider p;
  p.create = [](void* instance, Debugger* debugger, int32_t windowFlags,
                std::string& cause) -> ProgramHost* {
    return HostSystem::create(instance, debugger, windowFlags, cause);
  };
  p.destroy = [](ProgramHost* h) { HostSystem::destroy(static_cast<HostSystem*>(h)); };
  p.post = &HostSystem::asyncPost;
  p.end = &HostSystem::asyncEnd;
  setHostProvider(p);
  setSystemCommands(&linkSystemCommands);
}

namespace {

// The timers' clock: the run's process clock, so that timers tick in virtual time, and their
// ticks are counted from clock reads that a recording keeps and a replay gives back.
class RunClock final : public ClockSource {
 public:
  Time now() override { return platform::clock().now(); }
  bool sleepUntil(Time deadline) override { return platform::clock().sleepUntil(deadline); }
  void wake() override { platform::clock().wake(); }
};

}  // namespace

HostSystem::HostSystem(void* instance, std::unique_ptr<platform::Window> window)
    : instance_(instance), window_(std::move(window)), timers_(std::make_unique<RunClock>()) {}

HostSystem::~HostSystem() = default;

// The debugger is set before the window is made, and taken back if that fails, so that a failed
// create leaves no state behind.
HostSystem* HostSystem::create(void* instance, Debugger* debugger, int32_t windowFlags,
                               std::string& cause) {
  std::unique_lock lock(gHostMutex);
  if (gCurrent.load()) {
    cause = "a program is already running";
    return nullptr;
  }
  gDebugger = debugger;
  auto window = platform::Window::create("Kestrix Runtime Window",
                                         (windowFlags & kWindowTopmost) != 0, cause);
  if (!window) {
    gDebugger = nullptr;
    return nullptr;
  }
  auto* host = new HostSystem(instance, std::move(window));
  host->windowFlags_ = windowFlags;
  host->drivers_ = platform::enumerateDisplays();
  // The mutex is not recursive: if it were still held, anything run by this first pump that called
  // asyncPost or asyncEnd would deadlock.
  lock.unlock();
  host->pump();
  lock.lock();
  gCurrent = host;
  return host;
}

// Does nothing for a host that is not the current one. Timers and devices go first, while the
// window and gCurrent still exist. The mutex is held throughout, so asyncEnd cannot reach timers_
// while the host is being deleted.
void HostSystem::destroy(HostSystem* host) {
  if (!host) return;
  std::lock_guard lock(gHostMutex);
  if (gCurrent.load() != host) return;
  host->timers_.freeAll();
  host->closeAllDevices();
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
  // Set before the wake-ups, so that a wait they interrupt finds the program ended when it looks
  // again.
  h->ended_ = true;
  h->timers_.wake();
  platform::postUserEvent(kMsgWake);
}

void HostSystem::pump() {
  ++pumps_;
  if (busy_) reportError("BUSY!");
  std::string replayFailure;
  if (platform::outsideFailed(replayFailure)) reportError(replayFailure.c_str());
  if (gPumpHook) gPumpHook();
  if (!busy_)
    for (auto& d : devices_)
      if (d) d->pumped();
  // Events are read through the outside world, so a recording holds them and a replay feeds
  // them back in the same pumps.
  platform::Event e;
  while (true) {
    if (paused_ && !ended()) {
      if (!platform::outsideEvent(
              e, [](platform::Event& ev) { return platform::waitEvent(ev, 100); })) {
        // A replay whose tape ran out (or went wrong) while paused: nothing more can come, so
        // the run ends here instead of waiting for ever.
        if (platform::outsideFailed(replayFailure)) {
          reportError(replayFailure.c_str());
          ended_ = true;
        }
        continue;
      }
    } else if (!platform::outsideEvent(
                   e, [](platform::Event& ev) { return platform::pollEvent(ev); })) {
      return;
    }
    if (e.kind == platform::Event::Kind::User && e.code == kMsgPause) {
      if (!paused_) pauseRequest();
      continue;
    }
    if (e.kind == platform::Event::Kind::User && e.code == kMsgResume) {
      if (paused_) resumeRequest();
      continue;
    }
    dispatch(e);
  }
}

void HostSystem::dispatch(const platform::Event& e) {
  using K = platform::Event::Kind;
  if (busy_) return;
  bool always = false;
  switch (e.kind) {
    case K::Paint:
    case K::Resized:
    case K::User:
      always = true;
      break;
    case K::Close:
      closeRequested();
      return;
    case K::FocusLost:
      if (displayState_ == DisplayState::FullScreen && !paused_) pause();
      break;
    case K::FocusGained:
      if (displayState_ == DisplayState::FullScreen && paused_) resume();
      break;
    default:
      break;
  }
  if (!always && paused_) return;
  // Keys and the mouse taken before the input library opens its device (the run's first
  // pumps) are kept for it, so that nothing pressed at the very start is lost.
  if (!device(DeviceKind::Input) && isInputEvent(e.kind) && heldInput_.size() < kHeldInputLimit)
    heldInput_.push_back(e);
  for (auto& d : devices_)
    if (d) d->windowEvent(e);
}

void HostSystem::registerDeviceMaker(DeviceKind kind, DeviceMaker maker) {
  gMakers[static_cast<int>(kind)] = std::move(maker);
}

// Null if the slot is taken or no maker is registered, with cause left untouched; a maker that
// fails gives null too.
HostDevice* HostSystem::openDevice(DeviceKind kind, std::string& cause) {
  const DeviceMaker& make = gMakers[static_cast<int>(kind)];
  if (device(kind) || !make) return nullptr;
  HostDevice* d = installDevice(kind, make(*this, cause));
  pump();
  return d;
}

HostDevice* HostSystem::installDevice(DeviceKind kind, std::unique_ptr<HostDevice> device) {
  auto& slot = devices_[static_cast<int>(kind)];
  if (slot || !device) return nullptr;
  slot = std::move(device);
  if (kind == DeviceKind::Input) {
    for (const platform::Event& e : heldInput_) slot->windowEvent(e);
    heldInput_.clear();
  }
  return slot.get();
}

void HostSystem::closeDevice(HostDevice* device) {
  if (!device) return;
  for (auto& slot : devices_) {
    if (slot.get() != device) continue;
    // Taken out of its slot first, so that the device's own teardown sees it gone.
    std::unique_ptr<HostDevice> d = std::move(slot);
    d.reset();
    pump();
    return;
  }
}

// Unlike closeDevice, this does not pump between devices, since destroy calls it with the host
// mutex held.
void HostSystem::closeAllDevices() {
  for (DeviceKind k : kCloseOrder) devices_[static_cast<int>(k)].reset();
}

bool HostSystem::canvasPlacement(CanvasPlacement& placement) const {
  HostDevice* d = device(DeviceKind::Graphics);
  return d && d->canvasPlacement(placement);
}

// Only marks the end and wakes a waiting pump; the program stops when its own code next checks
// ended(). With the debugger cleared, no further report is sent.
void HostSystem::closeRequested() {
  gDebugger = nullptr;
  ended_ = true;
  platform::postUserEvent(kMsgWake);
}

// The pump after the pause is what stops the program: it blocks here until a resume or the end.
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

// busy_ keeps events away from devices that are halfway through the switch. The debugger is told
// last, when paused_ already holds.
void HostSystem::pause() {
  busy_ = true;
  for (DeviceKind k : kPauseOrder)
    if (HostDevice* d = device(k)) d->pausing(displayState_);
  busy_ = false;
  paused_ = true;
  if (Debugger* d = gDebugger.load()) d->onStop();
}

void HostSystem::resume() {
  busy_ = true;
  for (DeviceKind k : kResumeOrder)
    if (HostDevice* d = device(k)) d->resuming(displayState_);
  paused_ = false;
  busy_ = false;
  if (Debugger* d = gDebugger.load()) d->onRun();
}

// The exchange hands the pointer to one caller only, so of reportError and reportEnd just the
// first to arrive gets through.
Debugger* HostSystem::detach() {
  return gDebugger.exchange(nullptr);
}

void HostSystem::endSteps() {
  // Must come before the pump below, which would otherwise wait for a resume.
  ended_ = true;
  platform::postUserEvent(kMsgWake);
  if (!paused_) {
    pauseRequest();
    pump();
  }
}

void HostSystem::reportError(const char* text) {
  // Detached before endSteps, so the pause made there sends no onStop; the debugger hears just the
  // error, through the local pointer.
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
  // Pumping after each reported statement lets a pause that is already queued hold the program at
  // that statement.
  pump();
}

void HostSystem::reportEnter(int32_t a, int32_t b, int32_t c) {
  if (Debugger* d = gDebugger.load()) d->onEnter(a, b, c);
}

void HostSystem::reportLeave() {
  if (Debugger* d = gDebugger.load()) d->onLeave();
}

void HostSystem::delay(int32_t ms) {
  constexpr int32_t kStepMs = 100;
  uint32_t deadline = platform::milliSecs() + static_cast<uint32_t>(ms);
  const bool free = platform::clock().waitsAreFree();
  while (true) {
    pump();
    if (ended()) break;  // the program is ending: stop waiting at once
    int32_t remaining = static_cast<int32_t>(deadline - platform::milliSecs());
    if (remaining <= 0) break;
    int32_t step = std::min(remaining, kStepMs);
    if (free) {
      // Virtual time: the steps in which nothing falls due are taken at once, landing on the
      // same 100 ms grid of pumps, so that everything arrives in the pump it always did.
      int64_t idle = gPumpHookDue ? gPumpHookDue() : INT64_MAX;
      if (idle > kStepMs) {
        int64_t skip = (idle - 1) / kStepMs * kStepMs;
        step = static_cast<int32_t>(std::min<int64_t>(remaining, skip));
      }
    }
    platform::sleepMs(step);
  }
}

void HostSystem::setFrameObserver(FrameObserver observer) {
  gFrameObserver = std::move(observer);
}

void HostSystem::setPumpHook(std::function<void()> hook, std::function<int64_t()> msUntilDue) {
  gPumpHook = std::move(hook);
  gPumpHookDue = std::move(msUntilDue);
}

void HostSystem::framePresented(const platform::Surface& frame) {
  ++frames_;
  if (gFrameObserver) gFrameObserver(frames_, frame);
}

void HostSystem::requestClose() {
  platform::postCloseRequest();
}

void HostSystem::execFile(std::string_view commandLine) {
  pump();
  if (!platform::runAndWait(commandLine)) return;
  pump();
}

void HostSystem::saveWindow() {
  SavedWindow& s = savedWindow_;
  window_->position(s.x, s.y);
  window_->clientSize(s.w, s.h);
  s.resizable = window_->resizable();
  s.valid = true;
}

void HostSystem::restoreWindow() {
  SavedWindow& s = savedWindow_;
  if (!s.valid) return;
  window_->setResizable(s.resizable);
  window_->setClientSize(s.w, s.h);
  window_->setPosition(s.x, s.y);
  s.valid = false;
}

void HostSystem::setTitle(const char* title) {
  window_->setTitle(title);
}

uint32_t HostSystem::milliSecs() const {
  return platform::milliSecs();
}

Timer* HostSystem::createTimer(int32_t hertz) {
  // Tested before the division below, which truncates: 60 hertz gives a period of 16 ms.
  if (hertz == 0) runtimeError("Integer divide by zero");
  return timers_.create(std::chrono::milliseconds(1000 / hertz));
}

void HostSystem::freeTimer(Timer* timer) {
  timers_.free(timer);
}

// Waits at most a second at a time. A negative result means no ticks to return yet, so it pumps
// and tries again; 0 is returned once the program is ending.
int32_t HostSystem::waitTimer(Timer* timer) {
  while (true) {
    if (ended()) return 0;
    int32_t n = timers_.waitTicks(timer, std::chrono::milliseconds(1000));
    if (n >= 0) return n;
    pump();
  }
}

}  // namespace kx
