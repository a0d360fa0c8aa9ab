// Sound data written by the tests and benchmarks: WAV (8 and 16-bit PCM, 32-bit float), AIFF
// (16-bit PCM), a ProTracker module and a MIDI file, and the mix that SDL's disk driver writes,
// read back as 16-bit stereo frames.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kxtest {

struct Frame {
  int16_t left = 0, right = 0;
};

// Samples as 16-bit values; 8-bit files store value / 256 + 128.
struct SoundSpec {
  int rate = 22050;
  int channels = 1;
  int bits = 16;                 // 8, 16, or 32 for float
  std::vector<int16_t> samples;  // interleaved
};

// A constant value: the easiest signal to measure after volume and pan.
inline SoundSpec constantSound(int16_t value, int frames, int rate = 22050, int channels = 1,
                               int bits = 16) {
  SoundSpec s{rate, channels, bits, std::vector<int16_t>(static_cast<size_t>(frames) * channels)};
  for (size_t i = 0; i < s.samples.size(); ++i)
    s.samples[i] = channels == 2 && i % 2 ? static_cast<int16_t>(-value) : value;
  return s;
}

inline SoundSpec toneSound(double hz, int frames, int rate, int channels, int bits) {
  SoundSpec s{rate, channels, bits, {}};
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s.samples.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / rate)));
  return s;
}

inline void putLe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void putBe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> wavBytes(const SoundSpec& s) {
  const int bytesPer = s.bits / 8;
  const uint32_t dataSize = static_cast<uint32_t>(s.samples.size() * bytesPer);
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  putLe(b, 36 + dataSize, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe(b, 16, 4);
  putLe(b, s.bits == 32 ? 3 : 1, 2);  // 3: IEEE float
  putLe(b, static_cast<uint32_t>(s.channels), 2);
  putLe(b, static_cast<uint32_t>(s.rate), 4);
  putLe(b, static_cast<uint32_t>(s.rate * s.channels * bytesPer), 4);
  putLe(b, static_cast<uint32_t>(s.channels * bytesPer), 2);
  putLe(b, static_cast<uint32_t>(s.bits), 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  putLe(b, dataSize, 4);
  for (int16_t v : s.samples) {
    if (s.bits == 8) {
      b.push_back(static_cast<uint8_t>((v >> 8) + 128));
    } else if (s.bits == 16) {
      putLe(b, static_cast<uint16_t>(v), 2);
    } else {
      float f = static_cast<float>(v) / 32768.0f;
      uint32_t u;
      std::memcpy(&u, &f, 4);
      putLe(b, u, 4);
    }
  }
  return b;
}

// 16-bit AIFF; the rate is written as an 80-bit extended float.
inline std::vector<uint8_t> aiffBytes(const SoundSpec& s) {
  const uint32_t frames = static_cast<uint32_t>(s.samples.size() / s.channels);
  const uint32_t dataSize = static_cast<uint32_t>(s.samples.size() * 2);
  std::vector<uint8_t> b;
  b.insert(b.end(), {'F', 'O', 'R', 'M'});
  putBe(b, 4 + 26 + 16 + dataSize, 4);
  b.insert(b.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
  putBe(b, 18, 4);
  putBe(b, static_cast<uint32_t>(s.channels), 2);
  putBe(b, frames, 4);
  putBe(b, 16, 2);
  int exp = 0;
  uint32_t r = static_cast<uint32_t>(s.rate);
  while (r >> (exp + 1)) ++exp;
  putBe(b, static_cast<uint32_t>(16383 + exp), 2);
  putBe(b, static_cast<uint32_t>(s.rate) << (31 - exp), 4);
  putBe(b, 0, 4);
  b.insert(b.end(), {'S', 'S', 'N', 'D'});
  putBe(b, 8 + dataSize, 4);
  putBe(b, 0, 4);
  putBe(b, 0, 4);
  for (int16_t v : s.samples) putBe(b, static_cast<uint16_t>(v), 2);
  return b;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<Frame> readFrames(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(f)), {});
  std::vector<Frame> frames(raw.size() / 4);
  std::memcpy(frames.data(), raw.data(), frames.size() * 4);
  return frames;
}

// A stretch of output where a signal sounds: first and one-past-last frame that is not silent.
struct Span {
  size_t begin = 0, end = 0;
  size_t length() const { return end - begin; }
};
inline Span soundingSpan(const std::vector<Frame>& frames, size_t from = 0) {
  Span s{frames.size(), frames.size()};
  for (size_t i = from; i < frames.size(); ++i)
    if (frames[i].left || frames[i].right) {
      if (s.begin == frames.size()) s.begin = i;
      s.end = i + 1;
    }
  if (s.begin == frames.size()) s.begin = s.end = 0;
  return s;
}

// A ProTracker module of one pattern: a looping square-wave sample struck on the first two
// channels (left and right in the Amiga's layout).
inline std::vector<uint8_t> modBytes() {
  std::vector<uint8_t> b(20, 0);
  const int sampleWords = 1000;
  for (int s = 0; s < 31; ++s) {
    std::vector<uint8_t> h(30, 0);
    if (s == 0) {
      h[22] = sampleWords >> 8;
      h[23] = sampleWords & 0xFF;
      h[25] = 64;  // volume
      h[28] = sampleWords >> 8;
      h[29] = sampleWords & 0xFF;  // loops over the whole sample
    }
    b.insert(b.end(), h.begin(), h.end());
  }
  b.push_back(1);    // song length
  b.push_back(127);  // restart
  std::vector<uint8_t> order(128, 0);
  b.insert(b.end(), order.begin(), order.end());
  b.insert(b.end(), {'M', '.', 'K', '.'});
  std::vector<uint8_t> pattern(1024, 0);
  for (int ch = 0; ch < 2; ++ch) {
    uint8_t* cell = &pattern[ch * 4];
    const int period = 428;
    cell[0] = static_cast<uint8_t>((1 & 0xF0) | (period >> 8));
    cell[1] = period & 0xFF;
    cell[2] = static_cast<uint8_t>((1 & 0x0F) << 4);
  }
  b.insert(b.end(), pattern.begin(), pattern.end());
  for (int i = 0; i < 2 * sampleWords; ++i) b.push_back(i % 32 < 16 ? 0x50 : 0xB0);
  return b;
}

// A MIDI file of one note held for a second.
inline std::vector<uint8_t> midiBytes() {
  const uint8_t track[] = {0x00, 0xC0, 0x00,              // piano
                           0x00, 0x90, 0x3C, 0x70,        // note on
                           0x81, 0x40, 0x80, 0x3C, 0x40,  // 192 ticks later: note off
                           0x00, 0xFF, 0x2F, 0x00};
  const uint8_t header[] = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                            1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, sizeof track};
  std::vector<uint8_t> b;
  for (uint8_t x : header) b.push_back(x);
  for (uint8_t x : track) b.push_back(x);
  return b;
}

}  // namespace kxtest
