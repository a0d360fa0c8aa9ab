// The descriptions of the input library's commands for the command reference and
// `kxc --help-command` (see runtime/command_docs.h). A command registered in
// input_commands.cpp is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Each entry gives the command name, its description, a string left empty throughout this table,
// and an example that may also be empty. Adjacent literals join into one string, so a description
// split over lines needs its space inside the quotes, and a lost comma between two fields would
// merge them without an error. In examples \n separates the lines of the program. The numbers
// quoted must keep step with the driver: 203 and 205 are key::Left and key::Right, and the stick
// range is what JoystickDevice::update stores, where a reading of -32768 becomes 0 * kAxisScale -
// 1 = -1.
const CommandDoc kInput[] = {
    {"KeyDown",
     "1 while the key with scancode key is held, else 0 (1 Escape, 57 Space, 28 Enter, 200 up, "
     "208 down, 203 left, 205 right).",
     "", "If KeyDown(203) Then x = x - 2\nIf KeyDown(205) Then x = x + 2"},
    {"KeyHit",
     "How many times the key with scancode key was pressed since the last `KeyHit` of it (or "
     "`FlushKeys`), and starts the count again.",
     "", "If KeyHit(57) Then shots = shots + 1"},
    {"GetKey",
     "The character code of the next key press waiting, or 0 when none waits or the key has no "
     "character (the arrows, Shift...).",
     "", ""},
    {"WaitKey", "Waits for a key press that gives a character and gives its character code.", "",
     ""},
    {"FlushKeys", "Forgets the key presses waiting and every key's hit count.", "", ""},
    {"MouseDown", "1 while a mouse button is held (1 left, 2 right, 3 middle), else 0.", "", ""},
    {"MouseHit",
     "How many times a mouse button was pressed since the last `MouseHit` of it, and starts the "
     "count again.",
     "", ""},
    {"GetMouse", "The number of the next mouse button press waiting, or 0.", "", ""},
    {"WaitMouse", "Waits for a mouse button press and gives the button's number.", "", ""},
    {"MouseWait", "The same as `WaitMouse`.", "", ""},
    {"MouseX", "The pointer's x on the display.", "", ""},
    {"MouseY", "The pointer's y on the display.", "", ""},
    {"MouseXSpeed", "How far the pointer moved across since the last `MouseXSpeed`.", "", ""},
    {"MouseYSpeed", "How far the pointer moved down since the last `MouseYSpeed`.", "", ""},
    {"FlushMouse", "Forgets the mouse button presses waiting and every button's hit count.", "",
     ""},
    {"MoveMouse", "Puts the pointer at (x, y) on the display.", "", ""},
    {"JoyType", "What is plugged in at joystick port: 0 nothing, 1 a gamepad, 2 another joystick.",
     "", "If JoyType() = 0 Then Print \"No joystick\""},
    {"JoyDown", "1 while a joystick's button (from 1) is held, else 0.", "", ""},
    {"JoyHit",
     "How many times a joystick's button was pressed since the last `JoyHit` of it, and starts "
     "the count again.",
     "", ""},
    {"GetJoy", "The number of the next joystick button press waiting, or 0.", "", ""},
    {"WaitJoy", "Waits for a button press on a joystick and gives the button's number.", "", ""},
    {"JoyWait", "The same as `WaitJoy`.", "", ""},
    {"JoyX", "A joystick's stick across, from -1 (left) to 1 (right).", "", ""},
    {"JoyY", "A joystick's stick down, from -1 (up) to 1 (down).", "", ""},
    {"JoyZ", "A joystick's third axis, from -1 to 1.", "", ""},
    {"JoyXDir", "-1, 0 or 1 as a joystick's stick points left, to neither side or right.", "", ""},
    {"JoyYDir", "-1, 0 or 1 as a joystick's stick points up, neither way or down.", "", ""},
    {"JoyZDir", "-1, 0 or 1 for a joystick's third axis.", "", ""},
    {"FlushJoy", "Forgets the button presses waiting and the hit counts of every joystick.", "",
     ""},
};

// Names kInput directly, so that table has to stay defined above this one. The promise about a
// missing joystick rests on the driver: joystick_type gives 0 for an index it does not have, and
// an unreadable stick is set to centred axes with its buttons released.
const CommandDocSection kSections[] = {
    {"Input",
     "The keyboard, the mouse and joysticks. Keys are named by scancode; a missing joystick "
     "reads as nothing pressed. No input command raises an error.",
     kInput},
};

}  // namespace

// Hands out a view, not a copy: the caller owns nothing and must not free it.
std::span<const CommandDocSection> inputCommandDocs() {
  // The span takes its length from the array's type, so another section added above is included
  // without a change here. The array has static storage, which keeps the view valid after the
  // return; a local array would leave it dangling.
  return kSections;
}

}  // namespace kx
