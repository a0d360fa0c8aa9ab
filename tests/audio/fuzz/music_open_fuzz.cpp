// Fuzz target: arbitrary bytes as a music file. The first byte picks the opener (a streamed
// sound file, headerless PCM, a song: module, or MIDI when the bytes begin "MThd", or an ASF
// stream); the rest is written to a file and opened. Whatever opens is read, rewound and read
// again; nothing may crash or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/pcm_stream.h"

// libsndfile 1.2.0 leaks the Vorbis header state (allocated by vorbis_info_init) when an Ogg
// file's headers are broken; the leak is the library's, a few kilobytes per refused file.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\n";
}

// Opens the input as the fuzz entry does: null with the cause filled in when it is refused.
std::unique_ptr<kx::platform::PcmDecoder> openMusicInput(const uint8_t* data, size_t size,
                                                         std::string& cause) {
  if (size < 1) {
    cause = "no input";
    return nullptr;
  }
  static const std::string path = "/tmp/kx_music_fuzz_" + std::to_string(::getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    cause = "no scratch file";
    return nullptr;
  }
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  switch (data[0] % 4) {
    case 0:
      return kx::platform::openSoundFileDecoder(path, cause);
    case 1:
      return kx::platform::openRawDecoder(path, cause);
    case 2:
      return kx::platform::openSongDecoder(path, 44100, cause);
    default:
      return kx::platform::openAsfDecoder(path, cause);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string cause;
  std::unique_ptr<kx::platform::PcmDecoder> d = openMusicInput(data, size, cause);
  if (!d) {
    if (cause.empty()) __builtin_trap();
    return 0;
  }
  if (d->channels() < 1 || d->channels() > 2 || d->rate() <= 0) __builtin_trap();
  std::vector<int16_t> out(2 * 4096);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 8; ++i)
      if (d->read(out.data(), 4096) <= 0) break;
    d->rewind();
  }
  return 0;
}
