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

// A sample is held whole in memory, so one that decodes to more than this is refused: five
// minutes of 16-bit stereo at 44,100 Hz (about 50 MB), ten minutes of mono. Longer sounds are
// music, which PlayMusic streams.
inline constexpr int64_t kMaxSoundBytes = int64_t{5} * 60 * 44100 * 2 * sizeof(int16_t);
inline constexpr int64_t kMaxSoundFrames = kMaxSoundBytes / sizeof(int16_t);  // mono frames

// False with the cause filled in when the data is not a sound file the decoder reads, has no
// frames, an unusable rate, or more than maxFrames frames or kMaxSoundBytes of decoded sound.
// A file is read only when it is a regular file (a FIFO or device is refused at once).
bool decodeSoundFile(const std::string& path, DecodedSound& out, std::string& cause,
                     int64_t maxFrames = kMaxSoundFrames);
bool decodeSoundMemory(const void* data, size_t size, DecodedSound& out, std::string& cause,
                       int64_t maxFrames = kMaxSoundFrames);

}  // namespace kx::platform
