// Fuzz target: arbitrary bytes as a music file. The first byte picks the opener (a streamed
// sound file, headerless PCM, or a song: module, or MIDI when the bytes begin "MThd"); the rest
// is written to a file and opened. Whatever opens is read, rewound and read again; nothing may
// crash or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/pcm_stream.h"

// libsndfile 1.2.0 leaks the Vorbis header state (allocated by vorbis_info_init) when an Ogg
// file's headers are broken; the leak is the library's, a few kilobytes per refused file.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = "/tmp/kx_music_fuzz_" + std::to_string(::getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  std::string cause;
  std::unique_ptr<kx::platform::PcmDecoder> d;
  switch (data[0] % 3) {
    case 0:
      d = kx::platform::openSoundFileDecoder(path, cause);
      break;
    case 1:
      d = kx::platform::openRawDecoder(path, cause);
      break;
    default:
      d = kx::platform::openSongDecoder(path, 44100, cause);
      break;
  }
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
