// Runs the sample-loading fuzz entry over its seed corpus and over prefixes and single-byte
// flips of each seed: decoding must fail cleanly or give sound that plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/sample_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(SampleCorpus, SeedsPrefixesAndFlips) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KX_SAMPLE_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << entry.path();
    ++seeds;
    // Every seed decodes as it is.
    kx::platform::DecodedSound sound;
    std::string cause;
    EXPECT_TRUE(kx::platform::decodeSoundMemory(bytes.data(), bytes.size(), sound, cause))
        << entry.path() << ": " << cause;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 64)
      LLVMFuzzerTestOneInput(bytes.data(), n);
    for (size_t i = 0; i < bytes.size(); i += 1 + bytes.size() / 128) {
      std::vector<uint8_t> flipped = bytes;
      flipped[i] ^= 0xA5;
      LLVMFuzzerTestOneInput(flipped.data(), flipped.size());
    }
  }
  EXPECT_GE(seeds, 10u);
}
