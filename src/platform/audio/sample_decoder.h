// Decoding a whole sound file (anything libsndfile reads: WAV in its common encodings, AIFF,
// FLAC, Ogg Vorbis, AU...) into 16-bit PCM held in memory, mono or stereo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::platform {

struct DecodedSound {
  std::vector<int16_t> pcm;  // interleaved frames
  int channels = 0;          // 1 or 2 (files of more channels keep their first two)
  int64_t frames = 0;
  int rate = 0;  // the file's sample rate in Hz
};

// Files decoding to more frames than this are refused (about 25 minutes at 44,100 Hz).
inline constexpr int64_t kMaxSoundFrames = int64_t{1} << 26;

// False with the cause filled in when the data is not a sound file the decoder reads, has no
// frames, an unusable rate, or more than maxFrames frames.
bool decodeSoundFile(const std::string& path, DecodedSound& out, std::string& cause,
                     int64_t maxFrames = kMaxSoundFrames);
bool decodeSoundMemory(const void* data, size_t size, DecodedSound& out, std::string& cause,
                       int64_t maxFrames = kMaxSoundFrames);

}  // namespace kx::platform
