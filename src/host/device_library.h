// The start and stop shared by the command libraries whose commands work on one device of the
// host (the file system, the input driver, the sound driver, the network game): the device is
// opened from the host's device factory at the library's start, or at its first use, and
// closed at the library's stop.
#pragma once

#include <string>

#include "host/host_system.h"
#include "runtime/command_library.h"

namespace kx {

enum class DeviceOpening {
  AtStart,     // the library's start opens it and fails when it cannot
  AtFirstUse,  // the first device() of a run opens it; the start never fails
};

template <class Device>
class DeviceLibrary : public CommandLibrary {
 public:
  bool create(std::string& cause) override {
    device_ = nullptr;
    tried_ = false;
    if (opening_ == DeviceOpening::AtFirstUse) return true;
    return open(cause);
  }

  void destroy() override {
    if (HostSystem* h = hostIfAny(); h && device_) h->closeDevice(device_);
    device_ = nullptr;
    tried_ = false;
  }

  // The device of this run; null outside one, and when it could not be opened.
  Device* device() {
    if (!tried_ && opening_ == DeviceOpening::AtFirstUse && hostIfAny()) {
      std::string cause;
      open(cause);
    }
    return device_;
  }

 protected:
  // `what` names the device in the failure message when the device gives no reason of its
  // own ("the file system").
  DeviceLibrary(DeviceKind kind, const char* what, DeviceOpening opening = DeviceOpening::AtStart)
      : kind_(kind), what_(what), opening_(opening) {}

  // Whether a device just opened will do; when it will not, says why in `cause` and the device
  // is closed again.
  virtual bool accept(Device& device, std::string& cause) {
    (void)device;
    (void)cause;
    return true;
  }

 private:
  // On failure `cause` holds the device's own reason or, when it gave none, that it could not
  // be opened.
  bool open(std::string& cause) {
    tried_ = true;
    std::string why;
    auto* device = static_cast<Device*>(host().openDevice(kind_, why));
    if (device && !accept(*device, why)) {
      host().closeDevice(device);
      device = nullptr;
    }
    if (!device) {
      cause = why.empty() ? std::string(what_) + " could not be opened" : why;
      return false;
    }
    device_ = device;
    return true;
  }

  DeviceKind kind_;
  const char* what_;
  DeviceOpening opening_;
  Device* device_ = nullptr;
  bool tried_ = false;
};

}  // namespace kx
