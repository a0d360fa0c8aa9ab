// Scripted input for kxrun: a text file of timed events (keys, mouse, joystick, the window's
// close request), one a line, '#' starting a comment:
//   TIME key-down CODE | key-up CODE          CODE: a key code 1..255 as KeyDown takes it
//   TIME mouse-move X Y                       canvas pixels
//   TIME mouse-down BUTTON | mouse-up BUTTON  1 left, 2 right, 3 middle
//   TIME mouse-wheel STEPS                    notches, away from the user positive
//   TIME joy-axis PORT AXIS VALUE             PORT 0..15, AXIS x y z (or 0 1 2), VALUE -1..1
//   TIME joy-down PORT BUTTON | joy-up PORT BUTTON   BUTTON 1..31
//   TIME close
// TIME: milliseconds since the program's start, never less than the line before. VALUE is the
// axis as JoyX/JoyY/JoyZ read it: -1 full left or up, 0 centred, +1 full right or down (it
// reaches the program as the nearest of the joystick's 65536 steps).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxrun {

struct ScriptEvent {
  enum class Kind {
    KeyDown,
    KeyUp,
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    JoyAxis,
    JoyDown,
    JoyUp,
    Close
  };
  int64_t time = 0;
  Kind kind = Kind::Close;
  int a = 0, b = 0;  // code; x, y; button; wheel steps; port, axis or button
  float value = 0;   // joystick axis
  int line = 0;      // where it stands in the file
};

// Parses the script; false with "FILE:LINE: what is wrong" in error.
bool parseInputScript(const std::string& fileName, const std::string& text,
                      std::vector<ScriptEvent>& out, std::string& error);

}  // namespace kxrun
