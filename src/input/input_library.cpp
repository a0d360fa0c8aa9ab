// The input library's start and stop: the driver from the host's device factory, which must
// have a keyboard and a mouse, and the mouse-speed origin.
#include "input/input_library.h"

#include <cstdio>
#include <cstdlib>

#include "host/device_library.h"
#include "input/input_commands.h"
#include "input/input_driver.h"
#include "input/input_state.h"

namespace kx {
namespace {

class InputLibrary final : public DeviceLibrary<InputDriver> {
 public:
  InputLibrary() : DeviceLibrary(DeviceKind::Input, "the input driver") {
    HostSystem::registerDeviceMaker(
        DeviceKind::Input, [](HostSystem& host, std::string& cause) -> std::unique_ptr<HostDevice> {
          return std::make_unique<InputDriver>(host, cause);
        });
  }
  void link(const Register& reg) override { linkInputCommands(reg); }

 protected:
  bool accept(InputDriver& driver, std::string& cause) override {
    if (!driver.keyboard() || !driver.mouse()) {
      if (cause.empty()) cause = "no keyboard or no mouse";
      return false;
    }
    input_state::lastMouseX = 0;
    input_state::lastMouseY = 0;
    return true;
  }
};

InputLibrary& theLibrary() {
  static InputLibrary lib;
  return lib;
}

}  // namespace

CommandLibrary& inputLibrary() {
  return theLibrary();
}

InputDriver* inputDriverIfAny() {
  return theLibrary().device();
}

InputDriver& inputDriver() {
  InputDriver* driver = theLibrary().device();
  if (!driver) {
    std::fprintf(stderr, "kestrix: an input command ran without the input library\n");
    std::abort();
  }
  return *driver;
}

}  // namespace kx
