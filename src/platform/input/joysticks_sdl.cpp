// Joysticks over SDL: game controllers read through their standard mapping (left stick, the
// triggers on one axis, the face and shoulder buttons first), other joysticks through their raw
// axes and buttons; devices keep their place in the list as they come and go.
#include <SDL.h>

#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include "platform/input/input_platform.h"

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

}  // namespace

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
  started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) return;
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
  scan();
}

Joysticks::~Joysticks() {
  pads_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void Joysticks::scan() {
  if (!started_) return;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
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
  return pads_[static_cast<size_t>(index)]->type;
}

bool Joysticks::read(int index, State& state) {
  if (index < 0 || index >= count()) return false;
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
