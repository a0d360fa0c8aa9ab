// Sound: one loaded sample and the play settings the program gave it. The settings reach the
// kit's stored defaults only at the next play, and only when they changed (clean is false).
#pragma once

#include <cstdint>

namespace kx {

namespace platform {
class AudioSample;
}

class AudioDriver;

struct Sound {
  AudioDriver* owner = nullptr;
  bool clean = true;  // the kit's defaults equal the four values below
  int32_t frequency = 0;
  int32_t volume = 0;
  int32_t pan = 0;
  int32_t priority = 0;
  platform::AudioSample* sample = nullptr;  // owned; freed with the Sound
};

// The program's float settings on the kit's 0..255 scales, multiplied in single precision and
// truncated toward zero (volume 0.5 gives 127, pan 0 gives 127, pan -1 gives 0, pan 1 gives
// 255). Values outside the range of an integer saturate, NaN gives 0.
int32_t volumeToKit(float volume);
int32_t panToKit(float pan);

}  // namespace kx
