// The sound library's start and stop: it registers the AudioDriver's maker with the host, opens
// the driver at the first sound command (a program that plays nothing never opens the output;
// the library's start never fails) and closes it at stop.
#include "audio/sound_library.h"

#include "audio/sound_commands.h"
#include "host/device_library.h"

namespace kx {
namespace {

class SoundLibrary final : public DeviceLibrary<AudioDriver> {
 public:
  SoundLibrary() : DeviceLibrary(DeviceKind::Audio, "the sound output", DeviceOpening::AtFirstUse) {
    HostSystem::registerDeviceMaker(DeviceKind::Audio, &AudioDriver::open);
  }
  void link(const Register& reg) override { linkSoundCommands(reg); }
};

SoundLibrary& theLibrary() {
  static SoundLibrary lib;
  return lib;
}

}  // namespace

AudioDriver* activeAudioDriver() {
  return theLibrary().device();
}

CommandLibrary& soundLibrary() {
  return theLibrary();
}

}  // namespace kx
