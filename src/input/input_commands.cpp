// The input commands: keyboard, mouse and joystick reads, the waiting commands, mouse speed
// and pointer moves. Handlers convert their arguments and read the devices of the driver.
#include "input/input_commands.h"

#include "host/host_system.h"
#include "input/input_driver.h"
#include "input/input_library.h"
#include "input/input_state.h"
#include "runtime/errors.h"
#include "runtime/handler.h"

namespace kx {
namespace {

// A direction reads -1 or +1 only beyond the floats nearest to -1/3 and +1/3.
constexpr float kDirThreshold = 0.33333334f;
// Length of one round in waitFor; a press can go unnoticed for about this long.
constexpr int32_t kWaitMs = 20;

KeyboardDevice& keyboard() {
  return *inputDriver().keyboard();
}
MouseDevice& mouse() {
  return *inputDriver().mouse();
}

// The joystick on a port, null for a port that does not exist (devices plugged in since the
// last look join the end of the ports).
JoystickDevice* port(int32_t p) {
  InputDriver& d = inputDriver();
  // Only a port past the known ones costs a scan: with two joysticks, ports 0 and 1 are answered
  // directly and port 2 looks again. The first joystick command finds no ports and so scans too. A
  // negative port ends up as null in joystick().
  if (p >= d.joystick_count()) d.rescan();
  return d.joystick(p);
}

// Waits for a queued code, pumping every 20 ms; the program ends quietly once its ended flag
// is set. With translate, codes without a character are dropped and the next queued one is
// taken at once, so a key typed with Shift is read while the Shift queued before it is held.
int32_t waitFor(InputDevice& device, bool translate) {
  while (true) {
    endIfEnded();
    for (int code = device.next(); code; code = device.next()) {
      if (!translate) return code;
      if (const int c = inputDriver().translate(code)) return c;
    }
    host().delay(kWaitMs);
  }
}

int32_t direction(float v) {
  // Both comparisons are strict and anything between them is 0: 0.5 gives 1, -0.2 gives 0 and -1.0
  // gives -1.
  return v < -kDirThreshold ? -1 : v > kDirThreshold ? 1 : 0;
}

int32_t cmdKeyDown(int32_t key) {
  return keyboard().down(key);
}
int32_t cmdKeyHit(int32_t key) {
  // Reading clears the count: after three presses two calls return 3, then 0. The queue behind
  // GetKey is separate and keeps its entries.
  return keyboard().hits(key);
}
int32_t cmdGetKey() {
  // The result is 0 for an empty queue and also for a key without a character, which is still
  // taken from the queue.
  return keyboard().getKey();
}
int32_t cmdWaitKey() {
  return waitFor(keyboard(), true);
}
void cmdFlushKeys() {
  keyboard().flush();
}

int32_t cmdMouseDown(int32_t button) {
  return mouse().down(button);
}
int32_t cmdMouseHit(int32_t button) {
  return mouse().hits(button);
}
int32_t cmdGetMouse() {
  // Mouse codes are button numbers and go back untranslated.
  return mouse().next();
}
int32_t cmdWaitMouse() {
  return waitFor(mouse(), false);
}
int32_t cmdMouseX() {
  return static_cast<int32_t>(mouse().axis(0));
}
int32_t cmdMouseY() {
  return static_cast<int32_t>(mouse().axis(1));
}
int32_t cmdMouseXSpeed() {
  // The position is read once and the same value is stored, so no movement falls between two
  // calls: from 100 to 130 gives 30, and a second call without movement gives 0.
  int32_t x = static_cast<int32_t>(mouse().axis(0));
  int32_t speed = x - input_state::lastMouseX;
  input_state::lastMouseX = x;
  return speed;
}
int32_t cmdMouseYSpeed() {
  // The vertical position has its own memory, so reading one speed does not disturb the other.
  int32_t y = static_cast<int32_t>(mouse().axis(1));
  int32_t speed = y - input_state::lastMouseY;
  input_state::lastMouseY = y;
  return speed;
}
void cmdFlushMouse() {
  // Hit counts and queue are emptied, but a button still held goes on reading as down.
  mouse().flush();
}
void cmdMoveMouse(int32_t x, int32_t y) {
  // The remembered position moves along with the pointer, so the jump itself does not show up as
  // speed in the next MouseXSpeed or MouseYSpeed.
  input_state::lastMouseX = x;
  input_state::lastMouseY = y;
  inputDriver().move_mouse(x, y);
}

int32_t cmdJoyType(int32_t p) {
  JoystickDevice* j = port(p);
  return j ? j->type() : 0;
}
int32_t cmdJoyDown(int32_t button, int32_t p) {
  JoystickDevice* j = port(p);
  return j ? j->down(button) : 0;
}
int32_t cmdJoyHit(int32_t button, int32_t p) {
  JoystickDevice* j = port(p);
  return j ? j->hits(button) : 0;
}
int32_t cmdGetJoy(int32_t p) {
  JoystickDevice* j = port(p);
  return j ? j->next() : 0;
}
int32_t cmdWaitJoy(int32_t p) {
  JoystickDevice* j = port(p);
  // A missing port answers 0 at once, since no press could ever end the wait.
  return j ? waitFor(*j, false) : 0;
}
float cmdJoyX(int32_t p) {
  JoystickDevice* j = port(p);
  // A missing port reads like a centred stick.
  return j ? j->axis(0) : 0.0f;
}
float cmdJoyY(int32_t p) {
  JoystickDevice* j = port(p);
  return j ? j->axis(1) : 0.0f;
}
float cmdJoyZ(int32_t p) {
  JoystickDevice* j = port(p);
  return j ? j->axis(2) : 0.0f;
}
int32_t cmdJoyXDir(int32_t p) {
  JoystickDevice* j = port(p);
  // The direction comes from the scaled axis: a raw reading of 16384 becomes about 0.5 and gives
  // 1.
  return j ? direction(j->axis(0)) : 0;
}
int32_t cmdJoyYDir(int32_t p) {
  JoystickDevice* j = port(p);
  return j ? direction(j->axis(1)) : 0;
}
int32_t cmdJoyZDir(int32_t p) {
  JoystickDevice* j = port(p);
  return j ? direction(j->axis(2)) : 0;
}
void cmdFlushJoy() {
  InputDriver& d = inputDriver();
  // Goes over the joysticks already known without a rescan; the count bounds the index, so
  // joystick(i) is not null here.
  for (int i = 0; i < d.joystick_count(); ++i) d.joystick(i)->flush();
}

}  // namespace

void linkInputCommands(const Register& reg) {
  reg("%KeyDown%key", KX_HANDLER(cmdKeyDown));
  reg("%KeyHit%key", KX_HANDLER(cmdKeyHit));
  reg("%GetKey", KX_HANDLER(cmdGetKey));
  reg("%WaitKey", KX_HANDLER(cmdWaitKey));
  reg("FlushKeys", KX_HANDLER(cmdFlushKeys));
  reg("%MouseDown%button", KX_HANDLER(cmdMouseDown));
  reg("%MouseHit%button", KX_HANDLER(cmdMouseHit));
  reg("%GetMouse", KX_HANDLER(cmdGetMouse));
  reg("%WaitMouse", KX_HANDLER(cmdWaitMouse));
  // A second name for the same handler, as JoyWait is for WaitJoy.
  reg("%MouseWait", KX_HANDLER(cmdWaitMouse));
  reg("%MouseX", KX_HANDLER(cmdMouseX));
  reg("%MouseY", KX_HANDLER(cmdMouseY));
  reg("%MouseXSpeed", KX_HANDLER(cmdMouseXSpeed));
  reg("%MouseYSpeed", KX_HANDLER(cmdMouseYSpeed));
  reg("FlushMouse", KX_HANDLER(cmdFlushMouse));
  reg("MoveMouse%x%y", KX_HANDLER(cmdMoveMouse));
  // The =0 makes port 0 the default when the program names none.
  reg("%JoyType%port=0", KX_HANDLER(cmdJoyType));
  reg("%JoyDown%button%port=0", KX_HANDLER(cmdJoyDown));
  reg("%JoyHit%button%port=0", KX_HANDLER(cmdJoyHit));
  reg("%GetJoy%port=0", KX_HANDLER(cmdGetJoy));
  reg("%WaitJoy%port=0", KX_HANDLER(cmdWaitJoy));
  reg("%JoyWait%port=0", KX_HANDLER(cmdWaitJoy));
  // The leading # goes with handlers that return a float.
  reg("#JoyX%port=0", KX_HANDLER(cmdJoyX));
  reg("#JoyY%port=0", KX_HANDLER(cmdJoyY));
  reg("#JoyZ%port=0", KX_HANDLER(cmdJoyZ));
  reg("%JoyXDir%port=0", KX_HANDLER(cmdJoyXDir));
  reg("%JoyYDir%port=0", KX_HANDLER(cmdJoyYDir));
  reg("%JoyZDir%port=0", KX_HANDLER(cmdJoyZDir));
  reg("FlushJoy", KX_HANDLER(cmdFlushJoy));
}

}  // namespace kx
