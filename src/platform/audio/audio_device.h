// Outputs that drive the mixer: the system's sound device through SDL (its callback renders the
// mix), and the silent output, a thread that renders the mix in real time and drops it, so that
// plays still end when their sound would have ended.
#pragma once

#include <memory>
#include <string>

namespace kx::platform {

class Mixer;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;  // stops rendering before it returns
};

// Opens the system's sound device at the mixer's rate, 16-bit stereo; null with the cause filled
// in when none opens.
std::unique_ptr<AudioDevice> openSystemAudio(Mixer& mixer, std::string& cause);
std::unique_ptr<AudioDevice> openSilentAudio(Mixer& mixer);

}  // namespace kx::platform
