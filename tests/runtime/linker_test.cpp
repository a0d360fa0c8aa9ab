// The linker over hand-made module images: relocation patching with addends, module symbols
// before runtime ones, jump stubs per target, and refusal of damaged or padded images.
#include "runtime/linker.h"

#include <gtest/gtest.h>

#include <cstring>

#include "module_writer.h"

namespace kx {
namespace {

extern "C" int32_t answerForTest() {
  return 42;
}
extern "C" int32_t otherForTest() {
  return 7;
}

// sub rsp,8; call rel32; add rsp,8; ret -- a call whose 32-bit operand is at offset 5.
std::vector<uint8_t> callStub() {
  return {0x48, 0x83, 0xEC, 0x08, 0xE8, 0xFC, 0xFF, 0xFF, 0xFF, 0x48, 0x83, 0xC4, 0x08, 0xC3};
}

RuntimeSymbols testSymbols() {
  return {{"_fanswer", reinterpret_cast<void*>(&answerForTest)},
          {"_fother", reinterpret_cast<void*>(&otherForTest)}};
}

uint32_t word(const LinkedModule& m, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, m.code + offset, 4);
  return v;
}

uint32_t base(const LinkedModule& m) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m.code));
}

TEST(Linker, RelativeSiteNamingACommandBecomesAWorkingCall) {
  kxm::ModuleImage img;
  img.code = callStub();
  img.symbols = {{"__MAIN", 0}};
  img.relative = {{"_fanswer", 5}};
  LinkResult r = linkModule(kxm::serialize(img), testSymbols());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_LT(reinterpret_cast<uintptr_t>(r.module.code), uintptr_t{1} << 31);
  auto fn = reinterpret_cast<int32_t (*)()>(r.module.code);
  EXPECT_EQ(fn(), 42);
}

TEST(Linker, ModuleSymbolsShadowRuntimeSymbols) {
  // The module defines _fanswer itself: a function returning 5 at offset 16.
  kxm::ModuleImage img;
  img.code = callStub();
  img.code.resize(16, 0x90);
  for (uint8_t b : {0xB8, 0x05, 0x00, 0x00, 0x00, 0xC3}) img.code.push_back(b);  // mov eax,5; ret
  img.symbols = {{"__MAIN", 0}, {"_fanswer", 16}};
  img.relative = {{"_fanswer", 5}};
  LinkResult r = linkModule(kxm::serialize(img), testSymbols());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(r.module.code)(), 5);
}

TEST(Linker, PatchesKeepTheStoredAddend) {
  kxm::ModuleImage img;
  img.code.assign(32, 0);
  uint32_t relStored = 10, absStored = 12, absZero = 0;
  std::memcpy(&img.code[4], &relStored, 4);
  std::memcpy(&img.code[8], &absStored, 4);
  std::memcpy(&img.code[12], &absZero, 4);
  img.symbols = {{"__MAIN", 0}, {"_vdata", 20}};
  img.relative = {{"_vdata", 4}};
  img.absolute = {{"_vdata", 8}, {"_vdata", 12}};
  LinkResult r = linkModule(kxm::serialize(img), testSymbols());
  ASSERT_TRUE(r.ok) << r.error;
  uint32_t b = base(r.module);
  EXPECT_EQ(word(r.module, 4), 10u + (b + 20) - (b + 4));
  EXPECT_EQ(word(r.module, 8), b + 20 + 12);
  EXPECT_EQ(word(r.module, 12), b + 20);
}

TEST(Linker, SymbolOffsetsMustLieInsideTheCode) {
  struct Case {
    int32_t offset;
    bool ok;
  } cases[] = {{0, true}, {15, true}, {16, false}, {-1, false}, {INT32_MIN, false}};
  for (auto c : cases) {
    kxm::ModuleImage img;
    img.code.assign(16, 0xC3);
    img.symbols = {{"__MAIN", 0}, {"_vx", static_cast<uint32_t>(c.offset)}};
    LinkResult r = linkModule(kxm::serialize(img), testSymbols());
    EXPECT_EQ(r.ok, c.ok) << c.offset;
    if (!c.ok) {
      EXPECT_EQ(r.error, "Unable to run Kestrix Basic module");
    }
  }
}

TEST(Linker, ZeroOrNegativeCountsReadNoEntries) {
  // Counts of 0 and -5 with no entries behind them: the next table follows at once.
  std::vector<uint8_t> bytes;
  kxm::put32(bytes, 4);
  for (uint8_t b : {0xB8, 0, 0, 0}) bytes.push_back(b);
  kxm::put32(bytes, 0);
  kxm::put32(bytes, static_cast<uint32_t>(-5));
  kxm::put32(bytes, static_cast<uint32_t>(-1));
  LinkResult r = linkModule(bytes, testSymbols());
  EXPECT_TRUE(r.ok) << r.error;
}

TEST(Linker, NamesMatchExactly) {
  kxm::ModuleImage img;
  img.code = callStub();
  img.relative = {{"_fAnswer", 5}};
  LinkResult r = linkModule(kxm::serialize(img), testSymbols());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Can't find symbol: _fAnswer");
}

TEST(Linker, DamagedImagesAreRejected) {
  kxm::ModuleImage img;
  img.code = callStub();
  img.symbols = {{"__MAIN", 0}};
  img.relative = {{"_fanswer", 5}};
  std::vector<uint8_t> good = kxm::serialize(img);
  // Every truncation of a valid image fails cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    LinkResult r = linkModule(cut, testSymbols());
    EXPECT_FALSE(r.ok) << n;
    EXPECT_EQ(r.error, "Unable to run Kestrix Basic module") << n;
  }
  // A code size larger than the image, and patch sites that do not lie inside the code.
  std::vector<uint8_t> huge = good;
  huge[3] = 0x7F;
  EXPECT_FALSE(linkModule(huge, testSymbols()).ok);
  for (uint32_t site : {11u, 14u, 0xFFFFFFFEu}) {
    kxm::ModuleImage bad = img;
    bad.relative = {{"_fanswer", site}};
    EXPECT_FALSE(linkModule(kxm::serialize(bad), testSymbols()).ok) << site;
  }
}

TEST(Linker, StubsAreSharedPerSymbol) {
  kxm::ModuleImage img;
  img.code.assign(16, 0);
  img.absolute = {{"_fother", 0}, {"_fother", 4}, {"_fanswer", 8}};
  LinkResult r = linkModule(kxm::serialize(img), testSymbols());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(word(r.module, 0), word(r.module, 4));
  EXPECT_NE(word(r.module, 0), word(r.module, 8));
  auto stub = reinterpret_cast<int32_t (*)()>(static_cast<uintptr_t>(word(r.module, 0)));
  EXPECT_EQ(stub(), 7);
}

TEST(Linker, StubsFollowTheTargetNotTheName) {
  // Two links against tables that map the same name to different handlers call each handler.
  kxm::ModuleImage img;
  img.code = callStub();
  img.symbols = {{"__MAIN", 0}};
  img.relative = {{"_fanswer", 5}};
  const std::vector<uint8_t> bytes = kxm::serialize(img);
  LinkResult first = linkModule(bytes, testSymbols());
  RuntimeSymbols swapped = {{"_fanswer", reinterpret_cast<void*>(&otherForTest)}};
  LinkResult second = linkModule(bytes, swapped);
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(first.module.code)(), 42);
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(second.module.code)(), 7);
}

TEST(Linker, BytesAfterTheLastTableAreRefused) {
  // A lowered relocation count leaves an entry behind the tables, and its site unpatched.
  kxm::ModuleImage img;
  img.code = callStub();
  img.symbols = {{"__MAIN", 0}};
  img.absolute = {{"_fanswer", 0}};
  img.relative = {{"_fanswer", 5}};
  std::vector<uint8_t> good = kxm::serialize(img);
  ASSERT_TRUE(linkModule(good, testSymbols()).ok);
  std::vector<uint8_t> oneByte = good;
  oneByte.push_back(0);
  std::vector<uint8_t> lowered = good;
  const size_t absCount = good.size() - sizeof("_fanswer") - 4 - 4;
  ASSERT_EQ(lowered[absCount], 1);
  lowered[absCount] = 0;  // the absolute table now claims no entries, its one entry trails
  for (const auto& bad : {oneByte, lowered}) {
    LinkResult r = linkModule(bad, testSymbols());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unable to run Kestrix Basic module");
  }
}

}  // namespace
}  // namespace kx
