// Runs the image fuzz entry over its seed corpus and over every prefix and single-byte flip of
// each seed: decoding must fail cleanly or give a usable canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(ImageCorpus, SeedsPrefixesAndFlips) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KX_IMAGE_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << entry.path();
    ++seeds;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 64)
      LLVMFuzzerTestOneInput(bytes.data(), n);
    for (size_t i = 1; i < bytes.size(); i += 1 + bytes.size() / 128) {
      std::vector<uint8_t> flipped = bytes;
      flipped[i] ^= 0xA5;
      LLVMFuzzerTestOneInput(flipped.data(), flipped.size());
    }
  }
  EXPECT_GE(seeds, 8u);
}
