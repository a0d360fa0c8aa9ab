// The module-image fuzz entry over its seed corpus (linked and run), over mutated images that
// fuzzing found ending in faults (each runs in a child process that must end by its own exit),
// and the linker over cut-down and altered copies of each seed: a copy links or is refused with
// one of the linker's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/linker.h"
#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> imagesIn(const char* folder) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

std::vector<std::vector<uint8_t>> seeds() {
  return imagesIn(KX_MODULE_CORPUS);
}

TEST(ModuleCorpus, SeedsLinkWithTheFuzzTable) {
  // Every seed links as it is (none uses a command the fuzz table leaves out), so mutations of
  // its tables reach the run.
  const auto all = seeds();
  EXPECT_GE(all.size(), 4u);
  kx::RuntimeSymbols symbols = kx::runtimeSymbolTable(*runtimeGetRuntime());
  for (const auto& bytes : all) {
    kx::LinkResult r = kx::linkModule(bytes, symbols);
    EXPECT_TRUE(r.ok) << r.error;
    kx::releaseModule(r.module);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

TEST(ModuleCorpus, MutatedImagesThatFaultEndTheirRunByThemselves) {
  // Altered relocations send the module's calls to the wrong commands with the wrong arguments;
  // the run must end in a runtime error and its libraries must still stop. The entry aborts
  // (failing this test) if the child running an image dies by a signal or hangs in the stop.
#ifdef KX_UBSAN_CHECKS_POINTERS
  GTEST_SKIP() << "these images hand commands null and misaligned addresses: the runtime "
                  "translates the fault they raise, but UBSan's pointer checks end the run first "
                  "(the fuzzing build turns those two checks off)";
#endif
  const auto all = imagesIn(KX_MODULE_FINDINGS);
  EXPECT_GE(all.size(), 8u);
  const kx::RuntimeSymbols symbols = kx::runtimeSymbolTable(*runtimeGetRuntime());
  for (const auto& bytes : all) {
    kx::LinkResult r = kx::linkModule(bytes, symbols);
    ASSERT_TRUE(r.ok) << r.error;  // so it reaches the run
    kx::releaseModule(r.module);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

TEST(ModuleCorpus, PrefixesAndFlipsOfTheTablesLinkOrAreRefused) {
  const kx::RuntimeSymbols symbols = kx::runtimeSymbolTable(*runtimeGetRuntime());
  auto check = [&](const std::vector<uint8_t>& image) {
    kx::LinkResult r = kx::linkModule(image, symbols);
    if (r.ok) {
      kx::releaseModule(r.module);
      return;
    }
    EXPECT_TRUE(r.error == kx::kBadModuleMessage || r.error.rfind("Can't find symbol: ", 0) == 0)
        << r.error;
  };
  for (const auto& bytes : seeds()) {
    uint32_t codeSize;
    std::memcpy(&codeSize, bytes.data(), 4);
    const size_t tables = 4 + codeSize;
    for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 64)
      check({bytes.begin(), bytes.begin() + long(n)});
    // Flips in the tables: names, offsets and counts.
    for (size_t i = tables; i < bytes.size(); i += 1 + (bytes.size() - tables) / 96) {
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> flipped = bytes;
        flipped[i] ^= mask;
        check(flipped);
      }
    }
  }
}

}  // namespace
