// Our input layer over SDL2 and xkbcommon: the table from SDL scancodes to key codes, the
// character a key gives in the session's keyboard layout, the full-screen feed (buffered key
// events, relative mouse motion, held buttons, relative mode and cursor) and the joysticks.
// Key codes are the keyboard's set-1 scan codes, bit 7 set for the extended keys.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kx::platform {
class Window;
struct Event;
}  // namespace kx::platform

namespace kx::platform::input {

// The key code of an SDL scancode (key position), 0 for a key we do not number.
int keyCodeForScancode(int scancode);
// The SDL scancode of a key code, 0 when no key has it.
int scancodeForKeyCode(int code);
// Number of rows in the scancode table.
int keyTableSize();

// A keyboard layout compiled by xkbcommon.
class KeyboardLayout {
 public:
  // The layout of the running X session (its keymap and active group); the US layout when
  // none can be read, as in a headless run. Never null.
  static std::unique_ptr<KeyboardLayout> session();
  // A layout by its XKB names ("us", "de", "fr"...); null when it cannot be compiled.
  static std::unique_ptr<KeyboardLayout> named(const char* layout, const char* variant = "");
  ~KeyboardLayout();
  KeyboardLayout(const KeyboardLayout&) = delete;
  KeyboardLayout& operator=(const KeyboardLayout&) = delete;

  // The character code (Windows-1252, 1..255) that the key with the given set-1 scan code
  // (1..127, the extended bit removed) types with the given modifiers, Caps Lock and Num Lock
  // off; 0 when it types none. Control with a letter or one of @ [ \ ] ^ _ gives its control
  // code (1..31); Control with Alt acts as AltGr and gives only what AltGr adds; Alt alone
  // does not change the character. Recorded and replayed as an outside read.
  int character(int scanCode, bool shift, bool control, bool alt) const;
  // "x11" or "us (no session layout)", and the like, for diagnostics.
  const std::string& source() const { return source_; }

 private:
  struct Impl;
  KeyboardLayout(std::unique_ptr<Impl> impl, std::string source);
  int typed(int scanCode, bool shift, bool control, bool alt) const;  // character(), live
  std::unique_ptr<Impl> impl_;
  std::string source_;
};

// Whether SDL can deliver keyboard and mouse input (its video subsystem runs: keys and mouse
// reach a program only through it). False with the cause in `cause`.
bool keyboardAvailable(std::string& cause);
bool mouseAvailable(std::string& cause);

struct KeyEvent {
  int code;      // key code 1..255
  bool pressed;  // false: released
};

// The full-screen feed: while acquired, key events and mouse motion are kept in a buffer of
// their own and read by the devices' updates, straight from SDL's event queue as well as from
// the events the host's pump hands over. Auto-repeated key presses are not buffered.
class FullScreenFeed {
 public:
  FullScreenFeed() = default;
  ~FullScreenFeed();
  FullScreenFeed(const FullScreenFeed&) = delete;
  FullScreenFeed& operator=(const FullScreenFeed&) = delete;

  // Turns SDL's relative mouse mode on (pointer hidden and held) and empties the buffers, or
  // turns it off again.
  void acquire();
  void release();
  bool acquired() const { return acquired_; }

  // Keeps a key, motion or button event the host's pump took while acquired.
  void take(const Event& e);
  // Takes up to `max` buffered key events, oldest first; the rest stay for the next call.
  int readKeys(KeyEvent* out, int max);
  // The relative motion since the last call, and the buttons held now (bit 0 button 1, bit 1
  // button 2, bit 2 button 3).
  void readMouse(int& dx, int& dy, uint32_t& held);
  // The wheel steps since the last call (away from the user positive).
  int readWheel();

 private:
  void drainQueue(bool keys, bool mouse);
  bool acquired_ = false;
  std::deque<KeyEvent> keys_;
  int dx_ = 0, dy_ = 0;
  int dz_ = 0;
  uint32_t held_ = 0;
};

// Shows or hides the system pointer.
void showCursor(bool show);
bool cursorShown();
// Moves the pointer to a point of the window's client area.
void warpPointer(Window& window, int x, int y);

// Scripted joysticks, for a development host's scripted input: SDL virtual joysticks (type 2,
// axes x, y, z and buttons 1..31) that SDL feeds as it feeds real ones, so the program reads
// them through the same road. Asked for before the joysticks start, they are attached when
// they do and stand first in the list, so scripted joystick n is port n; they are read whatever
// the window's focus. A state set before they are attached is theirs from the start.
inline constexpr int kMaxScriptedJoysticks = 16;
void useScriptedJoysticks(int count);  // 0..kMaxScriptedJoysticks
// An axis (0 x, 1 y, 2 z) at value -1..+1 as the program reads it: mapped linearly onto SDL's
// -32768..32767 and rounded to the nearest step, so -1 and +1 are the ends and 0 the centre.
void setScriptedJoystickAxis(int port, int axis, float value);
// A button (1..31) held or released.
void setScriptedJoystickButton(int port, int button, bool held);
// The SDL reading a scripted axis value gives.
int scriptedAxisReading(float value);

// Joysticks through SDL's game-controller and joystick API. A device SDL knows as a game
// controller is type 1, any other joystick type 2. Devices keep their place in the list:
// one plugged in joins the end, one unplugged stays and reads as detached. The list, the
// types and every reading pass through the outside world (platform/system/outside_world.h),
// so a recorded run replays them without the devices.
class Joysticks {
 public:
  // Starts SDL's joystick and game-controller subsystems and loads the controller mappings
  // named by SDL_GAMECONTROLLERCONFIG_FILE, else gamecontrollerdb.txt beside the executable.
  Joysticks();
  ~Joysticks();
  Joysticks(const Joysticks&) = delete;
  Joysticks& operator=(const Joysticks&) = delete;

  // Adds the devices attached since the last scan to the end of the list.
  void scan();
  int count() const { return static_cast<int>(types_.size()); }
  int type(int index) const;

  struct State {
    int axes[3];       // x, y, z in SDL's range -32768..32767
    uint32_t buttons;  // bit n: button n + 1 held (buttons 1..31)
  };
  // Polls the device; false when it is detached or unreadable (state untouched).
  bool read(int index, State& state);
  // Number of mapping lines loaded (diagnostics and tests).
  int mappingsLoaded() const { return mappings_; }

 private:
  struct Pad;
  void scanDevices();
  bool readDevice(int index, State& state);
  bool started_ = false;
  int mappings_ = 0;
  std::vector<std::unique_ptr<Pad>> pads_;  // the devices opened (none in a replay)
  std::vector<int> types_;                  // the list as the program sees it
  std::vector<int> scripted_;               // instance ids of the scripted joysticks, by port
};

}  // namespace kx::platform::input
