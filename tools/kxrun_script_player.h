// kxrun --input: plays a parsed input script (input_script.h) into the run. At the start of each
// pump the events that have fallen due on the process clock are posted through the window's own
// event queue, as a player's would arrive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input_script.h"
#include "platform/system/clock.h"

namespace kxrun {

// Reads and parses the script file and gives the run scripted joysticks on ports 0 up to the
// highest port a joystick line names; false with the message (naming the file) in error.
bool loadInputScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

// Keys go in as the SDL scancodes the input layer maps back to the same key codes, mouse
// positions from canvas to window pixels through the display's placement of the canvas. Full
// screen counts relative motion in canvas pixels from where the mouse was when the display took
// it (0,0): a move there carries the step from the last scripted position. Joystick lines set
// the scripted joysticks' state.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
  bool empty() const { return events_.empty(); }
  // Posts the events due by now (the first pump is the script's time 0).
  void pump();
  // Milliseconds from now until pump() has an event to post: 0 when its last call posted one,
  // INT64_MAX when the script is over.
  int64_t msUntilDue() const;

 private:
  void post(const ScriptEvent& e);
  static bool canvasPlaced();

  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  bool postedLast_ = false;                 // the last pump posted an event
  std::optional<ScriptEvent> pendingMove_;  // a move due before any canvas was shown
  bool fullScreen_ = false;                 // the last move went to a full-screen display
  int lastX_ = 0, lastY_ = 0;
  bool started_ = false;
  kx::platform::ClockSource::Time start_{};
};

}  // namespace kxrun
