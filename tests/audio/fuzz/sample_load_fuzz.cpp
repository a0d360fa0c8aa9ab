// Fuzz target: arbitrary bytes as a sound file. Whatever decodes must be mono or stereo 16-bit
// PCM with a usable rate, and must play through the mixer (resampled from its own rate, looped
// and not) without reading outside its frames; nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sample_decoder.h"

// libsndfile 1.2.0 leaks the Vorbis header state (allocated by vorbis_info_init) when an Ogg
// file's headers are broken; the leak is the library's, a few kilobytes per refused file.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kx::platform::DecodedSound sound;
  std::string cause;
  // A small cap keeps runs quick: compressed formats can describe long sounds in few bytes.
  if (!kx::platform::decodeSoundMemory(data, size, sound, cause, int64_t{1} << 18)) {
    if (cause.empty()) __builtin_trap();
    return 0;
  }
  if (sound.channels < 1 || sound.channels > 2 || sound.frames <= 0 || sound.rate <= 0 ||
      sound.pcm.size() != static_cast<size_t>(sound.frames * sound.channels))
    __builtin_trap();

  kx::platform::Mixer mixer(44100, 4);
  for (int i = 0; i < 2; ++i) {
    kx::platform::VoiceStart start;
    start.pcm = sound.pcm.data();
    start.channels = sound.channels;
    start.frames = sound.frames;
    start.loop = i == 1;
    start.frequency = sound.rate;
    start.pan = size % 256;
    start.owner = &sound;
    if (mixer.start(start) < 0) __builtin_trap();
  }
  std::vector<int16_t> out(2 * 1024);
  mixer.render(out.data(), 1024);
  mixer.stopOwner(&sound);
  return 0;
}
