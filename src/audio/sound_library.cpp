// The sound library's start and stop: it registers the AudioDriver's maker with the host, takes
// whatever driver the host gives at start (its start never fails) and closes it at stop.
#include "audio/sound_library.h"

#include "host/host_system.h"

namespace kx {
namespace {

AudioDriver* gDriver = nullptr;

class SoundLibrary final : public CommandLibrary {
 public:
  SoundLibrary() { HostSystem::registerDeviceMaker(DeviceKind::Audio, &AudioDriver::open); }
  void link(const Register& reg) override { linkSoundCommands(reg); }
  bool create(std::string&) override {
    std::string cause;
    gDriver = static_cast<AudioDriver*>(host().openDevice(DeviceKind::Audio, cause));
    return true;
  }
  void destroy() override {
    if (HostSystem* h = hostIfAny(); h && gDriver) h->closeDevice(gDriver);
    gDriver = nullptr;
  }
};

}  // namespace

AudioDriver* activeAudioDriver() {
  return gDriver;
}

CommandLibrary& soundLibrary() {
  static SoundLibrary lib;
  return lib;
}

}  // namespace kx
