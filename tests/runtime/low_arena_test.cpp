// The low-window allocator: blocks below 2 GiB, reused by size class, and blocks whose header a
// program wrote over, or that were freed already, never given back to the pool.
#include "runtime/low_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace kx {
namespace {

TEST(LowArena, BlocksLieLowAndAFreedBlockIsReusedForItsClass) {
  const size_t before = LowArena::bytesInUse();
  void* a = LowArena::allocate(100);
  EXPECT_LT(reinterpret_cast<uintptr_t>(a), uintptr_t{1} << 31);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(LowArena::bytesInUse(), before + 128);
  LowArena::deallocate(a);
  EXPECT_EQ(LowArena::bytesInUse(), before);
  EXPECT_EQ(LowArena::allocate(120), a);
  LowArena::deallocate(a);
  void* big = LowArena::allocate(1 << 20);  // a mapping of its own
  LowArena::deallocate(big);
  EXPECT_EQ(LowArena::bytesInUse(), before);
}

TEST(LowArena, ADamagedOrTwiceFreedBlockIsLeftAlone) {
  // Each case spoils the 16 bytes before a block (its header) in its own way, or frees twice.
  struct Case {
    const char* what;
    void (*spoil)(unsigned char* header);
  };
  const Case cases[] = {
      {"class far out of range", [](unsigned char* h) { std::memset(h, 0xC0, 4); }},
      {"size changed", [](unsigned char* h) { h[8] ^= 0x40; }},
      {"all zero", [](unsigned char* h) { std::memset(h, 0, 16); }},
      {"freed already", [](unsigned char*) { /* the block is freed once more below */ }},
  };
  for (const Case& c : cases) {
    const size_t before = LowArena::bytesInUse();
    auto* block = static_cast<unsigned char*>(LowArena::allocate(48));
    const bool twice = std::strcmp(c.what, "freed already") == 0;
    if (twice) LowArena::deallocate(block);
    c.spoil(block - 16);
    LowArena::deallocate(block);
    // The pool is intact: the blocks it hands out next are distinct, none of them the spoilt
    // one unless it was given back properly once.
    std::set<void*> next;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(next.insert(LowArena::allocate(48)).second) << c.what;
    if (!twice) {
      EXPECT_EQ(next.count(block), 0u) << c.what;
    }
    for (void* p : next) LowArena::deallocate(p);
    EXPECT_EQ(LowArena::bytesInUse(), before + (twice ? 0 : 64)) << c.what;
  }
}

}  // namespace
}  // namespace kx
