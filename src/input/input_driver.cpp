// The input driver's two roads (the window feed from the host's pump, the full-screen pull in
// the devices' updates), acquiring and releasing around full screen and pauses, the joysticks
// and the translation of key codes into characters.
#include "input/input_driver.h"

#include <algorithm>

#include "host/host_system.h"
#include "platform/input/input_platform.h"

namespace kx {
namespace {

namespace pin = platform::input;
using Kind = platform::Event::Kind;

// The float nearest to 2/65535: a reading of 0..65535 times it, less 1, spans -1..+1.
constexpr float kAxisScale = 3.0518044e-05f;

int clampTo(long long v, int size) {
  return static_cast<int>(std::clamp<long long>(v, 0, std::max(size - 1, 0)));
}

bool isInputEvent(Kind k) {
  return k == Kind::KeyDown || k == Kind::KeyUp || k == Kind::MouseMove || k == Kind::MouseDown ||
         k == Kind::MouseUp || k == Kind::MouseWheel;
}

}  // namespace

// ---- devices ---------------------------------------------------------------------------

void KeyboardDevice::update() {
  owner_.followDisplay();
  if (!acquired) return;
  pin::KeyEvent events[kQueue];
  int n = owner_.feed().readKeys(events, kQueue);
  for (int i = 0; i < n; ++i) {
    if (events[i].pressed)
      press(events[i].code);
    else
      release(events[i].code);
  }
}

int KeyboardDevice::getKey() {
  int code = next();
  return code ? owner_.translate(code) : 0;
}

void MouseDevice::update() {
  owner_.followDisplay();
  if (!acquired) return;
  int dx = 0, dy = 0;
  uint32_t held = 0;
  owner_.feed().readMouse(dx, dy, held);
  CanvasPlacement p;
  if (owner_.host().canvasPlacement(p)) {
    long long x = static_cast<long long>(static_cast<int>(rawAxis(0))) + dx;
    long long y = static_cast<long long>(static_cast<int>(rawAxis(1))) + dy;
    setAxis(0, static_cast<float>(clampTo(x, p.canvasWidth)));
    setAxis(1, static_cast<float>(clampTo(y, p.canvasHeight)));
  }
  for (int b = 1; b <= 3; ++b) set_state(b, (held >> (b - 1)) & 1);
}

int32_t MouseDevice::wheel() {
  update();
  // Full screen: the steps the feed took since the last look (kept or replayed as a reading).
  if (acquired) turnWheel(owner_.feed().readWheel());
  return wheel_;
}

int32_t MouseDevice::wheelSpeed() {
  const int32_t now = wheel();
  const int32_t speed = static_cast<int32_t>(static_cast<uint32_t>(now) - wheelMark_);
  wheelMark_ = now;
  return speed;
}

void MouseDevice::turnWheel(int steps) {
  wheel_ = static_cast<int32_t>(static_cast<uint32_t>(wheel_) + static_cast<uint32_t>(steps));
}

void JoystickDevice::update() {
  acquired = true;  // joysticks need no acquisition of their own
  pin::Joysticks::State st;
  if (!owner_.joysticks().read(index_, st)) {
    // Unplugged (or unreadable): centred, every button released.
    for (int a = 0; a < 3; ++a) setAxis(a, 0.0f);
    for (int b = 1; b <= 31; ++b) set_state(b, false);
    return;
  }
  for (int a = 0; a < 3; ++a)
    setAxis(a, static_cast<float>(st.axes[a] + 32768) * kAxisScale - 1.0f);
  for (int b = 1; b <= 31; ++b) set_state(b, (st.buttons >> (b - 1)) & 1);
}

// ---- driver ----------------------------------------------------------------------------

InputDriver::InputDriver(HostSystem& host, std::string& cause)
    : host_(host), feed_(std::make_unique<pin::FullScreenFeed>()) {
  if (pin::keyboardAvailable(cause)) keyboard_ = std::make_unique<KeyboardDevice>(*this);
  if (pin::mouseAvailable(cause)) mouse_ = std::make_unique<MouseDevice>(*this);
  followDisplay();
}

InputDriver::~InputDriver() {
  if (acquired_) release_all();
  joysticks_.clear();
  mouse_.reset();
  keyboard_.reset();
  pin::showCursor(true);
}

void InputDriver::rescan() {
  // The joystick subsystem starts with the first joystick command: a program that reads no
  // joystick never pays for it, and the list is read (and recorded) at the same point in
  // every run of the program.
  if (!joys_) joys_ = std::make_unique<pin::Joysticks>();
  joys_->scan();
  for (int i = joystick_count(); i < joys_->count(); ++i)
    joysticks_.push_back(std::make_unique<JoystickDevice>(*this, i, joys_->type(i)));
}

JoystickDevice* InputDriver::joystick(int index) {
  if (index < 0 || index >= joystick_count()) return nullptr;
  return joysticks_[static_cast<size_t>(index)].get();
}

int InputDriver::joystick_type(int index) {
  JoystickDevice* j = joystick(index);
  return j ? j->type() : 0;
}

int InputDriver::translate(int code) {
  switch (code) {
    case key::Home:
      return 1;
    case key::End:
      return 2;
    case key::Insert:
      return 3;
    case key::Delete:
      return 4;
    case key::PageUp:
      return 5;
    case key::PageDown:
      return 6;
    case key::Up:
      return 28;
    case key::Down:
      return 29;
    case key::Right:
      return 30;
    case key::Left:
      return 31;
    default:
      break;
  }
  if (!keyboard_ || code <= 0 || code > 255) return 0;
  KeyboardDevice& k = *keyboard_;
  bool shift = k.down(key::LeftShift) || k.down(key::RightShift);
  bool control = k.down(key::LeftControl) || k.down(key::RightControl);
  bool alt = k.down(key::LeftAlt) || k.down(key::RightAlt);
  // The session's layout is read at the first character asked for: compiling a keymap costs
  // more than the rest of the driver's start, and many programs never ask.
  if (!layout_) layout_ = pin::KeyboardLayout::session();
  return layout_->character(code & 0x7F, shift, control, alt);
}

void InputDriver::acquire(InputDevice* device, bool& acquired) {
  if (!device) return;
  if (!acquired) device->reset();
  acquired = true;
}

void InputDriver::release(InputDevice* device, bool& acquired) {
  if (!device) return;
  if (acquired) device->reset();
  acquired = false;
}

void InputDriver::acquire_all() {
  pin::showCursor(false);
  clearAltHeld();
  if (!feed_->acquired()) feed_->acquire();
  if (mouse_) acquire(mouse_.get(), mouse_->acquired);
  if (keyboard_) acquire(keyboard_.get(), keyboard_->acquired);
  acquired_ = true;
}

void InputDriver::release_all() {
  acquired_ = false;
  clearAltHeld();
  feed_->release();
  if (keyboard_) release(keyboard_.get(), keyboard_->acquired);
  if (mouse_) release(mouse_.get(), mouse_->acquired);
  pin::showCursor(!pointerHidden_);
}

void InputDriver::set_pointer_hidden(bool hidden) {
  pointerHidden_ = hidden;
  if (!acquired_) pin::showCursor(!hidden);
}

void InputDriver::followDisplay() {
  bool full = host_.displayState() == DisplayState::FullScreen && !host_.paused();
  if (full && !acquired_)
    acquire_all();
  else if (!full && acquired_)
    release_all();
}

void InputDriver::pausing(DisplayState state) {
  if (state == DisplayState::FullScreen && acquired_) release_all();
}

void InputDriver::resuming(DisplayState state) {
  if (state == DisplayState::FullScreen) acquire_all();
}

void InputDriver::key_pressed(int code) {
  if (keyboard_) keyboard_->press(code);
}
void InputDriver::key_released(int code) {
  if (keyboard_) keyboard_->release(code);
}
void InputDriver::mouse_pressed(int button) {
  if (mouse_) mouse_->press(button);
}
void InputDriver::mouse_released(int button) {
  if (mouse_) mouse_->release(button);
}
void InputDriver::set_mouse_position(int x, int y) {
  if (!mouse_) return;
  mouse_->setAxis(0, static_cast<float>(x));
  mouse_->setAxis(1, static_cast<float>(y));
}

void InputDriver::move_mouse(int x, int y) {
  if (mouse_) {
    mouse_->setAxis(0, static_cast<float>(x));
    mouse_->setAxis(1, static_cast<float>(y));
  }
  if (acquired_) return;
  CanvasPlacement p;
  if (host_.canvasPlacement(p) && p.canvasWidth > 0 && p.canvasHeight > 0) {
    if (host_.displayState() == DisplayState::Window) p.w = p.canvasWidth, p.h = p.canvasHeight;
    x = p.x + static_cast<int>(static_cast<long long>(x) * p.w / p.canvasWidth);
    y = p.y + static_cast<int>(static_cast<long long>(y) * p.h / p.canvasHeight);
  }
  pin::warpPointer(host_.window(), x, y);
}

void InputDriver::windowEvent(const platform::Event& e) {
  bool wasAcquired = acquired_;
  followDisplay();
  if (e.kind == Kind::FocusLost) clearAltHeld();
  if (!isInputEvent(e.kind)) return;
  if (host_.displayState() == DisplayState::FullScreen) {
    // Full screen reads the platform itself; an event taken by the pump joins its buffer.
    if (wasAcquired && acquired_) feed_->take(e);
    return;
  }
  feedWindowEvent(e);
}

void InputDriver::feedWindowEvent(const platform::Event& e) {
  switch (e.kind) {
    case Kind::KeyDown: {
      int code = pin::keyCodeForScancode(e.scancode);
      if (code == key::LeftAlt || code == key::RightAlt) {
        altHeld_[code == key::RightAlt] = true;
        return;
      }
      // Auto-repeats are not presses; F10 and keys typed with Alt held belong to the window
      // system, as the Alt keys themselves do.
      if (code == 0 || e.repeat || code == key::F10 || altHeld_[0] || altHeld_[1]) return;
      key_pressed(code);
      return;
    }
    case Kind::KeyUp: {
      int code = pin::keyCodeForScancode(e.scancode);
      if (code == key::LeftAlt || code == key::RightAlt) {
        altHeld_[code == key::RightAlt] = false;
        return;
      }
      // A release always reaches the keyboard, also with Alt held, so no key stays down.
      if (code != 0) key_released(code);
      return;
    }
    case Kind::MouseMove: {
      CanvasPlacement p;
      if (!host_.canvasPlacement(p) || p.w <= 0 || p.h <= 0) return;
      // The plain window shows the canvas 1:1 (a smaller client area shows a part of it).
      if (host_.displayState() == DisplayState::Window) p.w = p.canvasWidth, p.h = p.canvasHeight;
      long long x = static_cast<long long>(e.x - p.x) * p.canvasWidth / p.w;
      long long y = static_cast<long long>(e.y - p.y) * p.canvasHeight / p.h;
      set_mouse_position(clampTo(x, p.canvasWidth), clampTo(y, p.canvasHeight));
      return;
    }
    case Kind::MouseDown:
      if (e.button == 1 || e.button == 2) mouse_pressed(e.button);
      return;
    case Kind::MouseUp:
      if (e.button == 1 || e.button == 2) mouse_released(e.button);
      return;
    case Kind::MouseWheel:
      if (mouse_) mouse_->turnWheel(e.y);
      return;
    default:
      return;
  }
}

}  // namespace kx
