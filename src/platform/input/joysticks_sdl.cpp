// Joysticks over SDL: game controllers read through their standard mapping (left stick, the
// triggers on one axis, the face and shoulder buttons first), other joysticks through their raw
// axes and buttons; devices keep their place in the list as they come and go. Scripted
// joysticks are SDL virtual devices. The list and every reading go through the outside world.
#include <SDL.h>

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/input/input_platform.h"
#include "platform/system/outside_world.h"
#include "platform/system/sdl_subsystems.h"

namespace kx::platform::input {
namespace {

bool fileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The controller's buttons in the order they are numbered for the program (button 1 first):
// the face buttons, shoulders, Back and Start and the stick clicks as a classic pad numbers
// them, then the rest SDL knows.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,              // button 1
    SDL_CONTROLLER_BUTTON_B,              // button 2
    SDL_CONTROLLER_BUTTON_X,              // button 3
    SDL_CONTROLLER_BUTTON_Y,              // button 4
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,   // button 5
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,  // button 6
    SDL_CONTROLLER_BUTTON_BACK,           // button 7
    SDL_CONTROLLER_BUTTON_START,          // button 8
    SDL_CONTROLLER_BUTTON_LEFTSTICK,      // button 9
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,     // button 10
    SDL_CONTROLLER_BUTTON_GUIDE,          // button 11
    SDL_CONTROLLER_BUTTON_DPAD_UP,        // button 12
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,      // button 13
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,      // button 14
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,     // button 15
    SDL_CONTROLLER_BUTTON_MISC1,          // button 16
    SDL_CONTROLLER_BUTTON_PADDLE1,        // button 17
    SDL_CONTROLLER_BUTTON_PADDLE2,        // button 18
    SDL_CONTROLLER_BUTTON_PADDLE3,        // button 19
    SDL_CONTROLLER_BUTTON_PADDLE4,        // button 20
    SDL_CONTROLLER_BUTTON_TOUCHPAD,       // button 21
};

// Devices a list holds at most: a recording that claims more is not followed that far.
constexpr int64_t kMaxDevices = 256;
constexpr int kScriptedAxes = 3;
constexpr int kScriptedButtons = 31;

// The scripted joysticks' state, kept here so that values set before the joysticks start are
// theirs once attached. handles: the devices' own open handles while attached.
struct ScriptedState {
  std::mutex mutex;
  int count = 0;
  Sint16 axes[kMaxScriptedJoysticks][kScriptedAxes] = {};
  uint32_t buttons[kMaxScriptedJoysticks] = {};
  SDL_Joystick* handles[kMaxScriptedJoysticks] = {};
};

ScriptedState& scripted() {
  static ScriptedState s;
  return s;
}

bool scriptedPort(int port) {
  return port >= 0 && port < kMaxScriptedJoysticks;
}

// The device index SDL gives the joystick with this instance id now, -1 when it is gone.
int deviceIndex(SDL_JoystickID id) {
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

}  // namespace

void useScriptedJoysticks(int count) {
  std::lock_guard lock(scripted().mutex);
  scripted().count = std::clamp(count, 0, kMaxScriptedJoysticks);
}

int scriptedAxisReading(float value) {
  const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
  return static_cast<int>(std::lround((v + 1.0) * 65535.0 / 2.0)) - 32768;
}

void setScriptedJoystickAxis(int port, int axis, float value) {
  if (!scriptedPort(port) || axis < 0 || axis >= kScriptedAxes) return;
  ScriptedState& s = scripted();
  std::lock_guard lock(s.mutex);
  s.axes[port][axis] = static_cast<Sint16>(scriptedAxisReading(value));
  if (s.handles[port]) SDL_JoystickSetVirtualAxis(s.handles[port], axis, s.axes[port][axis]);
}

void setScriptedJoystickButton(int port, int button, bool held) {
  if (!scriptedPort(port) || button < 1 || button > kScriptedButtons) return;
  ScriptedState& s = scripted();
  std::lock_guard lock(s.mutex);
  const uint32_t bit = uint32_t{1} << (button - 1);
  s.buttons[port] = held ? s.buttons[port] | bit : s.buttons[port] & ~bit;
  if (s.handles[port])
    SDL_JoystickSetVirtualButton(s.handles[port], button - 1, held ? SDL_PRESSED : SDL_RELEASED);
}

struct Joysticks::Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;  // type 1
  SDL_Joystick* joystick = nullptr;          // type 2, or the controller's joystick
  int type = 0;

  ~Pad() { close(); }
  void close() {
    if (controller)
      SDL_GameControllerClose(controller);
    else if (joystick)
      SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
  }
  bool attached() const { return joystick && SDL_JoystickGetAttached(joystick); }
};

Joysticks::Joysticks() {
  ScriptedState& sc = scripted();
  std::unique_lock lock(sc.mutex);
  // Scripted input reaches the program whether or not its window has the focus.
  if (sc.count > 0) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started_ = startSdlSubsystems(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
  if (started_) {
    std::string file;
    if (const char* named = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE")) file = named;
    if (!fileExists(file)) {
      file.clear();
      if (char* base = SDL_GetBasePath()) {
        file = std::string(base) + "gamecontrollerdb.txt";
        SDL_free(base);
      }
    }
    if (fileExists(file)) {
      int n = SDL_GameControllerAddMappingsFromFile(file.c_str());
      if (n > 0) mappings_ = n;
    }
    // The scripted joysticks, unless another list holds them already.
    const int scriptedCount = sc.handles[0] ? 0 : sc.count;
    for (int port = 0; port < scriptedCount; ++port) {
      int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, kScriptedAxes,
                                            kScriptedButtons, 0);
      SDL_Joystick* j = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
      if (!j) {
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        break;
      }
      for (int a = 0; a < kScriptedAxes; ++a) SDL_JoystickSetVirtualAxis(j, a, sc.axes[port][a]);
      for (int b = 0; b < kScriptedButtons; ++b)
        SDL_JoystickSetVirtualButton(j, b,
                                     (sc.buttons[port] >> b) & 1 ? SDL_PRESSED : SDL_RELEASED);
      sc.handles[port] = j;
      scripted_.push_back(SDL_JoystickInstanceID(j));
    }
  }
  lock.unlock();
  scan();
}

Joysticks::~Joysticks() {
  pads_.clear();
  if (!scripted_.empty()) {
    ScriptedState& sc = scripted();
    std::lock_guard lock(sc.mutex);
    for (size_t port = 0; port < scripted_.size(); ++port) {
      SDL_JoystickClose(sc.handles[port]);
      sc.handles[port] = nullptr;
      int index = deviceIndex(scripted_[port]);
      if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
  }
  if (started_) stopSdlSubsystems(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void Joysticks::scan() {
  // The number of devices and each new one's type, live or from the recording.
  const int64_t n = outsideValue(Reading::Value, [this] {
    scanDevices();
    return static_cast<int64_t>(pads_.size());
  });
  const int64_t target = std::clamp<int64_t>(n, static_cast<int64_t>(types_.size()), kMaxDevices);
  for (size_t i = types_.size(); i < static_cast<size_t>(target); ++i)
    types_.push_back(static_cast<int>(
        outsideValue(Reading::Value, [this, i] { return int64_t{pads_[i]->type}; })));
}

void Joysticks::scanDevices() {
  if (!started_) return;
  // The scripted joysticks first, in their order, then the rest as SDL lists them.
  std::vector<int> order;
  for (SDL_JoystickID id : scripted_)
    if (int index = deviceIndex(id); index >= 0) order.push_back(index);
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
    if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
  for (int i : order) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id < 0) continue;
    bool known = false;
    for (const auto& p : pads_) known = known || p->id == id;
    if (known) continue;
    auto pad = std::make_unique<Pad>();
    pad->id = id;
    if (SDL_IsGameController(i)) {
      pad->controller = SDL_GameControllerOpen(i);
      if (pad->controller) {
        pad->joystick = SDL_GameControllerGetJoystick(pad->controller);
        pad->type = 1;
      }
    }
    if (!pad->controller) {
      pad->joystick = SDL_JoystickOpen(i);
      pad->type = 2;
    }
    if (pad->joystick) pads_.push_back(std::move(pad));
  }
  // A device gone for good is closed; it keeps its place and reads as detached.
  for (auto& p : pads_)
    if (p->joystick && !SDL_JoystickGetAttached(p->joystick)) p->close();
}

int Joysticks::type(int index) const {
  if (index < 0 || index >= count()) return 0;
  return types_[static_cast<size_t>(index)];
}

bool Joysticks::read(int index, State& state) {
  if (index < 0 || index >= count()) return false;
  State live{};
  const bool attached =
      outsideValue(Reading::Value, [&] { return int64_t{readDevice(index, live)}; }) != 0;
  if (!attached) return false;
  for (int a = 0; a < 3; ++a)
    state.axes[a] = static_cast<int>(std::clamp<int64_t>(
        outsideValue(Reading::Value, [&] { return int64_t{live.axes[a]}; }), -32768, 32767));
  state.buttons = static_cast<uint32_t>(
      outsideValue(Reading::Value, [&] { return int64_t{live.buttons}; }) & 0x7FFFFFFF);
  return true;
}

bool Joysticks::readDevice(int index, State& state) {
  if (static_cast<size_t>(index) >= pads_.size()) return false;
  Pad& p = *pads_[static_cast<size_t>(index)];
  SDL_JoystickUpdate();
  if (!p.attached()) {
    p.close();
    return false;
  }
  if (p.controller) {
    state.axes[0] = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.axes[1] = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTY);
    // The triggers share the z axis: the right one pulls it up, the left one down.
    int left = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    int right = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state.axes[2] = right - left;
    state.buttons = 0;
    for (size_t b = 0; b < std::size(kPadButtons); ++b)
      if (SDL_GameControllerGetButton(p.controller, kPadButtons[b]))
        state.buttons |= uint32_t{1} << b;
  } else {
    int axes = SDL_JoystickNumAxes(p.joystick);
    for (int a = 0; a < 3; ++a) state.axes[a] = a < axes ? SDL_JoystickGetAxis(p.joystick, a) : 0;
    int buttons = SDL_JoystickNumButtons(p.joystick);
    state.buttons = 0;
    for (int b = 0; b < buttons && b < 31; ++b)
      if (SDL_JoystickGetButton(p.joystick, b)) state.buttons |= uint32_t{1} << b;
  }
  return true;
}

}  // namespace kx::platform::input
