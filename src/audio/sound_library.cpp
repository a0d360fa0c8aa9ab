// The sound library's start and stop: it registers the AudioDriver's maker with the host, opens
// the driver at the first sound command (a program that plays nothing never opens the output;
// the library's start never fails) and closes it at stop.
#include "audio/sound_library.h"

#include "host/host_system.h"

namespace kx {
namespace {

AudioDriver* gDriver = nullptr;
bool gOpened = false;  // the driver was asked for in this run (it may have failed)

class SoundLibrary final : public CommandLibrary {
 public:
  SoundLibrary() { HostSystem::registerDeviceMaker(DeviceKind::Audio, &AudioDriver::open); }
  void link(const Register& reg) override { linkSoundCommands(reg); }
  bool create(std::string&) override {
    gDriver = nullptr;
    gOpened = false;
    return true;
  }
  void destroy() override {
    if (HostSystem* h = hostIfAny(); h && gDriver) h->closeDevice(gDriver);
    gDriver = nullptr;
    gOpened = false;
  }
};

}  // namespace

AudioDriver* activeAudioDriver() {
  if (!gOpened) {
    if (HostSystem* h = hostIfAny()) {
      gOpened = true;
      std::string cause;
      gDriver = static_cast<AudioDriver*>(h->openDevice(DeviceKind::Audio, cause));
    }
  }
  return gDriver;
}

CommandLibrary& soundLibrary() {
  static SoundLibrary lib;
  return lib;
}

}  // namespace kx
