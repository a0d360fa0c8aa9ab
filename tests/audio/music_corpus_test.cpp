// Runs the music-opening fuzz entry over its corpus in the normal suite: every seed opens with
// the opener its first byte picks, and the seeds cut short or with a byte flipped, like any
// other input kept there (inputs that once crashed), open or are refused without a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/pcm_stream.h"

std::unique_ptr<kx::platform::PcmDecoder> openMusicInput(const uint8_t* data, size_t size,
                                                         std::string& cause);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(MusicCorpus, SeedsOpenAndDamagedCopiesOpenOrAreRefused) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KX_MUSIC_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    if (entry.path().filename().string().rfind("seed_", 0) != 0) continue;
    ++seeds;
    std::string cause;
    EXPECT_NE(openMusicInput(bytes.data(), bytes.size(), cause), nullptr) << cause;
    for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 64)
      LLVMFuzzerTestOneInput(bytes.data(), n);
    for (size_t i = 1; i < bytes.size(); i += 1 + bytes.size() / 128) {
      std::vector<uint8_t> flipped = bytes;
      flipped[i] ^= 0xA5;
      LLVMFuzzerTestOneInput(flipped.data(), flipped.size());
    }
  }
  EXPECT_GE(seeds, 8u);
  std::filesystem::remove("/tmp/kx_music_fuzz_" + std::to_string(::getpid()));
}
