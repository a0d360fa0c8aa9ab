// Outputs that drive the mixer: the system's sound device through SDL (its callback renders the
// mix), and the silent output, a thread that moves the plays on in real time without mixing
// them, so that plays still end when their sound would have ended.
#pragma once

#include <future>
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

// The same open on a thread of its own, which leaves nothing of SDL's behind when it ends; the
// future gives the device, or none and the cause. Where no thread can be had it opens here.
struct OpenedAudio {
  std::unique_ptr<AudioDevice> device;
  std::string cause;
};
std::future<OpenedAudio> openSystemAudioInBackground(Mixer& mixer);
std::unique_ptr<AudioDevice> openSilentAudio(Mixer& mixer);

}  // namespace kx::platform
