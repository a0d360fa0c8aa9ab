// The input library's start and stop: the driver from the host's device factory, which must
// have a keyboard and a mouse, and the mouse-speed origin.
#include "input/input_library.h"

#include <cstdio>
#include <cstdlib>

#include "host/host_system.h"
#include "input/input_driver.h"
#include "input/input_state.h"

namespace kx {
namespace {

// Not owned here: the host opens and closes the driver. Null except between a successful create()
// and the next destroy().
InputDriver* gDriver = nullptr;

class InputLibrary final : public CommandLibrary {
 public:
  InputLibrary() {
    // Runs once, when inputLibrary() first builds its static instance, so the maker is registered
    // before create() asks the host for an input device.
    HostSystem::registerDeviceMaker(
        DeviceKind::Input, [](HostSystem& host, std::string& cause) -> std::unique_ptr<HostDevice> {
          return std::make_unique<InputDriver>(host, cause);
        });
  }
  void link(const Register& reg) override { linkInputCommands(reg); }
  bool create(std::string& cause) override {
    std::string why;
    auto* driver = static_cast<InputDriver*>(host().openDevice(DeviceKind::Input, why));
    if (!driver) {
      cause = why.empty() ? "the input driver could not be opened" : why;
      return false;
    }
    // The driver's constructor leaves a missing device null and puts the reason in why, so an
    // opened driver can still be unusable. It is closed before gDriver is set, so
    // inputDriverIfAny() never returns it.
    if (!driver->keyboard() || !driver->mouse()) {
      cause = why.empty() ? "no keyboard or no mouse" : why;
      host().closeDevice(driver);
      return false;
    }
    gDriver = driver;
    // These globals outlive a run, so each start measures mouse speed from 0,0 again.
    input_state::lastMouseX = 0;
    input_state::lastMouseY = 0;
    return true;
  }
  void destroy() override {
    // With no host left, or after a failed create(), there is nothing to close and only the
    // pointer is cleared.
    if (HostSystem* h = hostIfAny(); h && gDriver) h->closeDevice(gDriver);
    gDriver = nullptr;
  }
};

}  // namespace

CommandLibrary& inputLibrary() {
  static InputLibrary lib;
  return lib;
}

InputDriver* inputDriverIfAny() {
  return gDriver;
}

InputDriver& inputDriver() {
  if (!gDriver) {
    std::fprintf(stderr, "kestrix: an input command ran without the input library\n");
    std::abort();
  }
  return *gDriver;
}

}  // namespace kx
