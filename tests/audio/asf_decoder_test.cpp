// The ASF stream decoder on its own: WMA files written by the test decode into the tones they
// hold, per channel and at their rate, rewind to the same sound, and broken files are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/pcm_stream.h"
#include "sound_files.h"
#include "wma_file.h"

namespace kx {
namespace {

using platform::PcmDecoder;

// Every frame the decoder gives, interleaved.
std::vector<int16_t> readAll(PcmDecoder& d) {
  std::vector<int16_t> all, chunk(2 * 1000);
  for (int got; (got = d.read(chunk.data(), 1000)) > 0;)
    all.insert(all.end(), chunk.begin(), chunk.begin() + got * d.channels());
  return all;
}

// The frequency of a tone in channel `c` of `frames` (from upward zero crossings over the
// frames [from, to)).
double toneHz(const std::vector<int16_t>& s, int channels, int c, size_t from, size_t to,
              int rate) {
  int ups = 0;
  size_t first = 0, last = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (s[(i - 1) * channels + c] < 0 && s[i * channels + c] >= 0) {
      if (ups++ == 0) first = i;
      last = i;
    }
  return ups < 2 ? 0.0 : (ups - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

int peak(const std::vector<int16_t>& s, int channels, int c) {
  int p = 0;
  for (size_t i = c; i < s.size(); i += channels) p = std::max(p, std::abs(static_cast<int>(s[i])));
  return p;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AsfDecoder : public kxtest::SoundDirTest {
 protected:
  std::string writeWma(const std::string& name, const std::vector<double>& hz, int frames,
                       int rate) {
    std::string cause;
    EXPECT_TRUE(kxtest::writeWmaTones(path(name), hz, 0.4, frames, rate, cause)) << cause;
    return path(name);
  }
};

TEST_F(AsfDecoder, StereoToneDecodesPerChannelAndRewinds) {
  const std::string file = writeWma("two.wma", {440, 660}, 22050, 44100);
  EXPECT_TRUE(platform::isAsfFile(file));
  std::string cause;
  auto d = platform::openAsfDecoder(file, cause);
  ASSERT_NE(d, nullptr) << cause;
  EXPECT_EQ(d->rate(), 44100);
  EXPECT_EQ(d->channels(), 2);
  const std::vector<int16_t> first = readAll(*d);
  const size_t frames = first.size() / 2;
  EXPECT_GE(frames, 22050u);
  EXPECT_LE(frames, 22050u + 2 * 2048);  // the encoder's padding to whole frames
  EXPECT_NEAR(toneHz(first, 2, 0, 4000, 20000, 44100), 440, 4);
  EXPECT_NEAR(toneHz(first, 2, 1, 4000, 20000, 44100), 660, 4);
  EXPECT_NEAR(peak(first, 2, 0), 0.4 * 32768, 0.1 * 32768);
  EXPECT_NEAR(peak(first, 2, 1), 0.4 * 32768, 0.1 * 32768);
  EXPECT_EQ(d->read(nullptr, 0), 0);

  ASSERT_TRUE(d->rewind());
  EXPECT_EQ(readAll(*d), first);
  ASSERT_TRUE(d->rewind());  // a rewind in the middle
  std::vector<int16_t> part(2 * 700);
  EXPECT_EQ(d->read(part.data(), 700), 700);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), first.begin()));
}

TEST_F(AsfDecoder, MonoKeepsItsRate) {
  const std::string file = writeWma("one.asf", {1000}, 11025, 22050);
  std::string cause;
  auto d = platform::openAsfDecoder(file, cause);
  ASSERT_NE(d, nullptr) << cause;
  EXPECT_EQ(d->rate(), 22050);
  EXPECT_EQ(d->channels(), 1);
  const std::vector<int16_t> all = readAll(*d);
  EXPECT_GE(all.size(), 11025u);
  EXPECT_NEAR(toneHz(all, 1, 0, 2000, 10000, 22050), 1000, 8);
}

TEST_F(AsfDecoder, BrokenFilesAreRefused) {
  const std::vector<uint8_t> good = readBytes(writeWma("good.wma", {440, 440}, 8192, 44100));
  ASSERT_GT(good.size(), 200u);
  // The header object's size is the 64-bit value after its GUID; the data object that follows
  // opens with 50 bytes before its first packet.
  uint64_t headerSize = 0;
  for (int i = 7; i >= 0; --i) headerSize = headerSize << 8 | good[16 + i];
  ASSERT_LT(headerSize + 50, good.size());
  std::vector<uint8_t> garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  std::vector<uint8_t> asfGarbage(good.begin(), good.begin() + 16);
  asfGarbage.insert(asfGarbage.end(), garbage.begin(), garbage.end());

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"guid only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"cut before the data", std::vector<uint8_t>(good.begin(), good.begin() + headerSize - 1)},
      {"no packets", std::vector<uint8_t>(good.begin(), good.begin() + headerSize + 50)},
      {"guid then garbage", asfGarbage},
      {"garbage", garbage},
  };
  for (const Case& c : cases) {
    kxtest::writeBytes(path("bad.wma"), c.bytes);
    std::string cause;
    EXPECT_EQ(platform::openAsfDecoder(path("bad.wma"), cause), nullptr) << c.name;
    EXPECT_FALSE(cause.empty()) << c.name;
  }
  std::string cause;
  EXPECT_EQ(platform::openAsfDecoder(path("missing.wma"), cause), nullptr);
  EXPECT_EQ(platform::openAsfDecoder(dir_, cause), nullptr);  // a directory
  EXPECT_FALSE(platform::isAsfFile(path("missing.wma")));

  // A file cut inside its audio plays the packets that are whole.
  auto whole = platform::openAsfDecoder(path("good.wma"), cause);
  ASSERT_NE(whole, nullptr) << cause;
  const size_t wholeFrames = readAll(*whole).size() / 2;
  const size_t cut = headerSize + 50 + (good.size() - headerSize - 50) / 2;
  kxtest::writeBytes(path("half.wma"), std::vector<uint8_t>(good.begin(), good.begin() + cut));
  auto half = platform::openAsfDecoder(path("half.wma"), cause);
  ASSERT_NE(half, nullptr) << cause;
  const size_t halfFrames = readAll(*half).size() / 2;
  EXPECT_GT(halfFrames, 0u);
  EXPECT_LT(halfFrames, wholeFrames);
}

}  // namespace
}  // namespace kx
