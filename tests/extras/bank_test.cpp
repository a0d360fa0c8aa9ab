// Banks as the model holds them: zero-filled when made or grown, kept on resize, little-endian
// peeks and pokes of every width, copies that overlap, and every offset and count checked.
#include "extras/bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/low_arena.h"
#include "runtime/ptr32.h"

namespace kx {
namespace {

// The message of the runtime error fn raises, or "" when it raises none.
template <class F>
std::string errorOf(F fn) {
  try {
    fn();
  } catch (const KxEx& e) {
    return e.message ? e.message : "(quiet end)";
  }
  return "";
}

std::vector<uint8_t> bytesOf(const Bank& b) {
  return {b.data(), b.data() + b.size()};
}

TEST(Bank, IsMadeZeroFilledAndGrowsWithZeros) {
  Bank b(5);
  EXPECT_EQ(b.size(), 5);
  EXPECT_EQ(bytesOf(b), std::vector<uint8_t>(5, 0));
  for (int i = 0; i < 5; ++i) b.poke(i, 1, 0xA0 + i);
  b.resize(3);  // keeps the first three
  EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{0xA0, 0xA1, 0xA2}));
  b.resize(6);  // the bytes cut off do not come back
  EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0, 0, 0}));
  b.resize(0);
  EXPECT_EQ(b.size(), 0);
  Bank empty(0);
  EXPECT_EQ(empty.size(), 0);
}

TEST(Bank, PeeksAndPokesEveryWidthLittleEndian) {
  struct Case {
    int width;
    int32_t value;
    std::vector<uint8_t> bytes;  // from offset 1
    int32_t readBack;
  } cases[] = {
      {1, 0x1FE, {0xFE}, 0xFE},            // the low byte, read unsigned
      {1, -1, {0xFF}, 255},                //
      {2, 0x12345, {0x45, 0x23}, 0x2345},  // the low two bytes
      {2, -2, {0xFE, 0xFF}, 65534},        // read unsigned
      {4, 0x11223344, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
      {4, -2, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
  };
  for (const Case& c : cases) {
    Bank b(6);
    b.poke(1, c.width, c.value);
    std::vector<uint8_t> expected(6, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 1);
    EXPECT_EQ(bytesOf(b), expected) << c.width << " " << c.value;
    EXPECT_EQ(b.peek(1, c.width), c.readBack) << c.width << " " << c.value;
  }
  Bank f(8);
  f.pokeFloat(3, 256.0f);  // 0x43800000
  EXPECT_EQ(bytesOf(f), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x80, 0x43, 0}));
  EXPECT_EQ(f.peekFloat(3), 256.0f);
  f.poke(0, 4, static_cast<int32_t>(0xBF800000u));
  EXPECT_EQ(f.peekFloat(0), -1.0f);
}

TEST(Bank, OffsetsJustInsideAreReadAndJustOutsideRaiseTheError) {
  Bank b(8);
  for (int width : {1, 2, 4}) {
    const int32_t last = 8 - width;  // the last offset whose bytes all lie inside
    EXPECT_EQ(errorOf([&] { b.poke(last, width, -1); }), "") << width;
    EXPECT_EQ(errorOf([&] { b.peek(0, width); }), "") << width;
    for (int32_t bad : {last + 1, -1, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(errorOf([&] { b.peek(bad, width); }), "Offset out of range") << width << bad;
      EXPECT_EQ(errorOf([&] { b.poke(bad, width, 1); }), "Offset out of range") << width << bad;
    }
  }
  EXPECT_EQ(errorOf([&] { b.peekFloat(5); }), "Offset out of range");
  EXPECT_EQ(errorOf([&] { b.pokeFloat(4, 1.0f); }), "");
  // A range of count bytes: the end of the bank itself is inside, one past it is not.
  EXPECT_EQ(errorOf([&] { b.checkRange(8, 0); }), "");
  EXPECT_EQ(errorOf([&] { b.checkRange(0, 8); }), "");
  EXPECT_EQ(errorOf([&] { b.checkRange(1, 8); }), "Offset out of range");
  EXPECT_EQ(errorOf([&] { b.checkRange(0, -1); }), "Offset out of range");
  EXPECT_EQ(errorOf([&] { b.checkRange(INT32_MAX, INT32_MAX); }), "Offset out of range");
  Bank empty(0);
  EXPECT_EQ(errorOf([&] { empty.peek(0, 1); }), "Offset out of range");
}

TEST(Bank, SizesOutsideTheRangeAreRefused) {
  for (int32_t bad : {-1, INT32_MIN, static_cast<int32_t>(Bank::kMaxSize + 1)}) {
    EXPECT_EQ(errorOf([&] { Bank b(bad); }), "Bank size out of range") << bad;
    Bank b(2);
    b.poke(0, 2, 0x0102);
    EXPECT_EQ(errorOf([&] { b.resize(bad); }), "Bank size out of range") << bad;
    EXPECT_EQ(b.peek(0, 2), 0x0102) << "a refused resize leaves the bank as it was";
  }
}

TEST(Bank, CopiesOverlappingRangesBothWays) {
  struct Case {
    int32_t from, to, count;
    std::vector<uint8_t> result;
  } cases[] = {
      {0, 2, 5, {1, 2, 1, 2, 3, 4, 5, 8}},  // forwards over itself
      {2, 0, 5, {3, 4, 5, 6, 7, 6, 7, 8}},  // backwards over itself
      {1, 1, 6, {1, 2, 3, 4, 5, 6, 7, 8}},  // onto itself
      {0, 4, 0, {1, 2, 3, 4, 5, 6, 7, 8}},  // nothing
  };
  for (const Case& c : cases) {
    Bank b(8);
    for (int i = 0; i < 8; ++i) b.poke(i, 1, i + 1);
    Bank::copy(b, c.from, b, c.to, c.count);
    EXPECT_EQ(bytesOf(b), c.result) << c.from << "->" << c.to;
  }
  Bank a(4), z(6);
  a.poke(0, 4, 0x04030201);
  Bank::copy(a, 1, z, 3, 3);
  EXPECT_EQ(bytesOf(z), (std::vector<uint8_t>{0, 0, 0, 2, 3, 4}));
  // Either range reaching outside its bank copies nothing.
  EXPECT_EQ(errorOf([&] { Bank::copy(a, 2, z, 0, 3); }), "Offset out of range");
  EXPECT_EQ(errorOf([&] { Bank::copy(a, 0, z, 4, 3); }), "Offset out of range");
  EXPECT_EQ(errorOf([&] { Bank::copy(a, 0, z, 0, -1); }), "Offset out of range");
  EXPECT_EQ(bytesOf(z), (std::vector<uint8_t>{0, 0, 0, 2, 3, 4}));
}

TEST(BankSet, HandlesAreLowAddressesOfTheSetAndFreedOnesAreGone) {
  const size_t before = LowArena::bytesInUse();
  {
    BankSet set;
    Bank* a = set.create(16);
    Bank* b = set.create(0);
    const int32_t ha = handleOf(a), hb = handleOf(b);
    EXPECT_GT(ha, 0);
    EXPECT_EQ(&set.checked(ha), a);
    EXPECT_EQ(set.find(hb), b);
    set.free(a);
    EXPECT_EQ(set.find(ha), nullptr);
    EXPECT_EQ(errorOf([&] { set.checked(ha); }), "Bank does not exist");
    EXPECT_EQ(errorOf([&] { set.checked(0); }), "Bank does not exist");
    EXPECT_EQ(errorOf([&] { set.create(-5); }), "Bank size out of range");
    EXPECT_EQ(set.size(), 1u);
    set.free(a);  // a second free is ignored
    set.create(3);
  }  // the set frees what is left
  EXPECT_EQ(LowArena::bytesInUse(), before);
}

}  // namespace
}  // namespace kx
