// kxrun --input: reading the script file and posting its events as they fall due.
#include "kxrun_script_player.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/host_system.h"
#include "platform/input/input_platform.h"
#include "platform/system/outside_world.h"
#include "platform/video/window.h"
#include "runtime/run_state.h"

namespace kxrun {

bool loadInputScript(const std::string& path, std::vector<ScriptEvent>& events,
                     std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  const std::string text(std::istreambuf_iterator<char>(in), {});
  if (!parseInputScript(path, text, events, error)) return false;
  // Joystick events carry their port in e.a, counted from 0, so the count is the highest port plus
  // one: a script naming only port 2 gives 3 joysticks, and one without joystick lines gives 0.
  int joysticks = 0;
  for (const ScriptEvent& e : events) {
    using K = ScriptEvent::Kind;
    if (e.kind == K::JoyAxis || e.kind == K::JoyDown || e.kind == K::JoyUp)
      joysticks = std::max(joysticks, e.a + 1);
  }
  kx::platform::input::useScriptedJoysticks(joysticks);
  return true;
}

void ScriptPlayer::pump() {
  postedLast_ = false;
  // The held move is tried before the end-of-script return below, so it still goes out when it was
  // the script's last event.
  if (pendingMove_ && canvasPlaced()) {
    // Copied and cleared before posting, because post() may fill pendingMove_ again.
    const ScriptEvent move = *pendingMove_;
    pendingMove_.reset();
    post(move);
    postedLast_ = true;
  }
  if (next_ >= events_.size()) return;
  const auto now = kx::platform::untapedNow();
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  const int64_t elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  // Relies on events_ being in time order. With times 0, 100 and 250 and 120 ms elapsed, the first
  // two go out in one pump and next_ stays at the third.
  while (next_ < events_.size() && events_[next_].time <= elapsedMs) {
    post(events_[next_++]);
    postedLast_ = true;
  }
}

// The positive sizes matter to post(), which divides by them.
bool ScriptPlayer::canvasPlaced() {
  auto* host = static_cast<kx::HostSystem*>(kx::programHost());
  kx::CanvasPlacement p;
  return host && host->canvasPlacement(p) && p.canvasWidth > 0 && p.canvasHeight > 0;
}

int64_t ScriptPlayer::msUntilDue() const {
  if (postedLast_ || !started_ || pendingMove_) return 0;
  if (next_ >= events_.size()) return INT64_MAX;
  const int64_t elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(kx::platform::untapedNow() - start_)
          .count();
  // An event at 500 gives 120 when 380 ms have elapsed, and 0 rather than a negative wait once it
  // is overdue.
  return std::max<int64_t>(0, events_[next_].time - elapsedMs);
}

void ScriptPlayer::post(const ScriptEvent& e) {
  using K = ScriptEvent::Kind;
  switch (e.kind) {
    case K::KeyDown:
    case K::KeyUp:
      kx::platform::postKey(kx::platform::input::scancodeForKeyCode(e.a), e.kind == K::KeyDown);
      break;
    case K::MouseMove: {
      // A move due before any canvas is shown (the run's first pumps come while its host and
      // display are still being made) waits for one: a canvas position means nothing before.
      if (!canvasPlaced()) {
        // There is one slot, so a later move replaces a held one and only the newest position
        // survives.
        pendingMove_ = e;
        break;
      }
      auto& host = kx::host();
      kx::CanvasPlacement p;
      int x = e.a, y = e.b;
      // Rounds up, in 64 bits so the product cannot overflow: on a 640-wide canvas shown 960 wide,
      // x = 101 gives offset 152, which scales back to 101, while 151 would fall on 100.
      if (host.canvasPlacement(p)) {
        // The client pixel whose canvas pixel is (x, y): the first one at or after it.
        x = p.x +
            static_cast<int>((static_cast<int64_t>(x) * p.w + p.canvasWidth - 1) / p.canvasWidth);
        y = p.y +
            static_cast<int>((static_cast<int64_t>(y) * p.h + p.canvasHeight - 1) / p.canvasHeight);
      }
      if (host.displayState() == kx::DisplayState::FullScreen) {
        // Entering full screen restarts from (0,0): a first move to (100,50) carries the step
        // (100,50), and a next one to (130,40) carries (30,-10).
        if (!fullScreen_) fullScreen_ = true, lastX_ = lastY_ = 0;
        kx::platform::postMouseMotion(x, y, e.a - lastX_, e.b - lastY_);
      } else {
        fullScreen_ = false;
        kx::platform::postMouseMove(x, y);
      }
      // Kept in canvas pixels, not the converted x and y, as the steps are counted in them.
      lastX_ = e.a;
      lastY_ = e.b;
      break;
    }
    case K::MouseDown:
    case K::MouseUp:
      kx::platform::postMouseButton(e.a, e.kind == K::MouseDown);
      break;
    case K::MouseWheel:
      kx::platform::postMouseWheel(e.a);
      break;
    case K::Close:
      kx::platform::postCloseRequest();
      break;
    case K::JoyAxis:
      kx::platform::input::setScriptedJoystickAxis(e.a, e.b, e.value);
      break;
    case K::JoyDown:
    case K::JoyUp:
      kx::platform::input::setScriptedJoystickButton(e.a, e.b, e.kind == K::JoyDown);
      break;
  }
}

}  // namespace kxrun
