// The input driver: the keyboard, the mouse and the joysticks of a run, fed by one of two roads.
// In a window (and without a display) the host's pump hands every window event to
// windowEvent, which feeds key presses and releases, buttons 1 and 2 and pointer positions
// mapped onto the canvas. In full screen the driver is acquired: the devices' updates pull
// buffered key events, relative mouse motion and held buttons themselves. Joysticks are read
// in their updates on both roads.
//
// For other libraries (the console's line editor): inputDriver() (input_library.h) gives the
// driver of the run; keyboard().getKey() takes the next queued key press as a character code
// (0 when none or when the key has none), keyboard().keyDown(code) tells whether a key is
// held, and keyboard().next() gives the next queued key code itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_device.h"
#include "input/input_device.h"

namespace kx {

class HostSystem;
class InputDriver;
namespace platform::input {
class FullScreenFeed;
class Joysticks;
class KeyboardLayout;
}  // namespace platform::input

// Key codes the input layer itself names.
namespace key {
constexpr int Escape = 1, LeftControl = 29, LeftShift = 42, RightShift = 54, LeftAlt = 56,
              Space = 57, F10 = 68, RightControl = 157, RightAlt = 184, Home = 199, Up = 200,
              PageUp = 201, Left = 203, Right = 205, End = 207, Down = 208, PageDown = 209,
              Insert = 210, Delete = 211;
}

class KeyboardDevice final : public InputDevice {
 public:
  explicit KeyboardDevice(InputDriver& owner) : owner_(owner) {}
  // Full screen: takes up to 32 buffered key events.
  void update() override;

  // The next queued key press translated into its character (0 when the queue is empty or
  // the key types none); the entry is used up either way.
  int getKey();
  // True while the key is held.
  bool keyDown(int code) { return down(code) != 0; }

  bool acquired = false;

 private:
  InputDriver& owner_;
};

class MouseDevice final : public InputDevice {
 public:
  explicit MouseDevice(InputDriver& owner) : owner_(owner) {}
  // Full screen: relative motion clamped to the canvas, buttons 1..3 by their state.
  void update() override;

  // The wheel: its position (0 at the start, one step a notch, away from the user positive),
  // brought up to date first, and its change since the last wheelSpeed. Neither a flush nor a
  // switch of the display moves it.
  int32_t wheel();
  int32_t wheelSpeed();
  // The window feed's wheel steps.
  void turnWheel(int steps);

  bool acquired = false;

 private:
  InputDriver& owner_;
  int32_t wheel_ = 0;
  int32_t wheelMark_ = 0;
};

class JoystickDevice final : public InputDevice {
 public:
  JoystickDevice(InputDriver& owner, int index, int type)
      : owner_(owner), index_(index), type_(type) {}
  // Axes x, y, z normalised to -1..+1, buttons 1..31; an unplugged joystick reads centred
  // with every button released.
  void update() override;
  int type() const { return type_; }

  bool acquired = false;

 private:
  InputDriver& owner_;
  int index_;
  int type_;
};

class InputDriver final : public HostDevice {
 public:
  // Opens the keyboard and the mouse (each left absent when the platform has none, with the
  // reason in cause); the joysticks open at the first rescan().
  InputDriver(HostSystem& host, std::string& cause);
  ~InputDriver() override;

  KeyboardDevice* keyboard() { return keyboard_.get(); }
  MouseDevice* mouse() { return mouse_.get(); }
  // Joysticks in the order they appeared; rescan() starts them the first time and appends
  // those plugged in since.
  void rescan();
  int joystick_count() const { return static_cast<int>(joysticks_.size()); }
  JoystickDevice* joystick(int index);
  int joystick_type(int index);

  // The character code a key types with the Shift, Control and Alt keys now held.
  int translate(int code);

  void acquire_all();
  void release_all();
  bool acquiredMode() const { return acquired_; }

  // The window feed.
  void key_pressed(int code);
  void key_released(int code);
  void mouse_pressed(int button);
  void mouse_released(int button);
  void set_mouse_position(int x, int y);
  // Stores the position unclamped and, unless acquired, moves the system pointer there.
  void move_mouse(int x, int y);
  // The program's choice for the system pointer over its window; full screen hides it always.
  void set_pointer_hidden(bool hidden);
  bool pointerHidden() const { return pointerHidden_; }

  // Host hooks.
  void pausing(DisplayState state) override;
  void resuming(DisplayState state) override;
  void windowEvent(const platform::Event& e) override;

  // Follows the display: acquired while it is full screen and the program runs, released
  // otherwise. Called before the devices are read and on every window event.
  void followDisplay();

  HostSystem& host() { return host_; }
  platform::input::FullScreenFeed& feed() { return *feed_; }
  platform::input::Joysticks& joysticks() { return *joys_; }

 private:
  void acquire(InputDevice* device, bool& acquired);
  void release(InputDevice* device, bool& acquired);
  void feedWindowEvent(const platform::Event& e);
  // The window road's Alt keys as up. Done at every change of road, as the devices are reset
  // there: an Alt let go while the other road read the keys (its release taken by a full-screen
  // key query, or dropped when full screen starts) would otherwise stay held in the window and
  // keep every key from the program.
  void clearAltHeld() { altHeld_[0] = altHeld_[1] = false; }

  HostSystem& host_;
  std::unique_ptr<platform::input::KeyboardLayout> layout_;
  std::unique_ptr<platform::input::FullScreenFeed> feed_;
  std::unique_ptr<platform::input::Joysticks> joys_;
  std::unique_ptr<KeyboardDevice> keyboard_;
  std::unique_ptr<MouseDevice> mouse_;
  std::vector<std::unique_ptr<JoystickDevice>> joysticks_;
  bool acquired_ = false;
  bool pointerHidden_ = false;
  bool altHeld_[2] = {false, false};  // left, right: keys typed with Alt are not fed in a window
};

}  // namespace kx
