// Runtime strings: the pool, the ownership of the internal symbols, comparisons and formats.
#include "language/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "language/string_symbols.h"
#include "language/tracked_alloc.h"
#include "runtime/errors.h"
#include "runtime/low_arena.h"
#include "runtime/memory_limit.h"

namespace kx {
namespace {

// Each test starts with a fresh pool and ends with the pool stopped before the tracked blocks are
// freed. Some tests handle raw records through newString and releaseString, others go through Str
// handles and the runtime's internal symbols. Both kinds draw on the same pool, so liveCount shows
// who owns what: an operand that a call consumes must no longer be counted afterwards.
class Strings : public testing::Test {
 protected:
  void SetUp() override { string_pool::start(); }
  void TearDown() override {
    string_pool::stop();
    trackedFreeAll();
  }
  static Str s(const char* text) { return makeString(text); }
};

TEST_F(Strings, PoolGrowsBy512) {
  std::vector<KxString*> made;
  for (int i = 0; i < 512; ++i) made.push_back(newString("x"));
  EXPECT_EQ(string_pool::blockCount(), 1u);
  // The first 512 records fill one block exactly, so request 513 is the one that forces a second.
  made.push_back(newString("y"));
  EXPECT_EQ(string_pool::blockCount(), 2u);
  EXPECT_EQ(string_pool::liveCount(), 513);
  for (KxString* r : made) {
    // Records must lie below 2 GB, so that their address fits a 32-bit handle even when read as
    // signed.
    EXPECT_LT(reinterpret_cast<uintptr_t>(r), uintptr_t{1} << 31);
    releaseString(r);
  }
  EXPECT_EQ(string_pool::liveCount(), 0);
  // Releasing every record empties the blocks but does not give them back.
  EXPECT_EQ(string_pool::blockCount(), 2u);
}

TEST_F(Strings, ReleasedRecordsAreReusedInTheOrderTheyWereFreed) {
  // With the free list exhausted, released records queue up behind each other.
  std::vector<KxString*> made;
  // Taking all 512 records leaves the three released below as the only free ones. The next
  // requests must then return 7, 3 and 500; a last-in, first-out list would return 500 first.
  for (int i = 0; i < 512; ++i) made.push_back(newString("x"));
  releaseString(made[7]);
  releaseString(made[3]);
  releaseString(made[500]);
  EXPECT_EQ(newString("a"), made[7]);
  EXPECT_EQ(newString("b"), made[3]);
  EXPECT_EQ(newString("c"), made[500]);
  EXPECT_EQ(string_pool::blockCount(), 1u);
}

TEST_F(Strings, LiveCountMatchesTheUsedList) {
  KxString* a = newString("a");
  KxString* b = newString("b");
  KxString* c = newString(*a);
  releaseString(b);
  // Releasing null changes nothing: three made less one released leaves two.
  releaseString(nullptr);
  int onList = 0;
  for (KxString* r = string_pool::firstLive(); r; r = string_pool::nextLive(r)) ++onList;
  EXPECT_EQ(onList, 2);
  EXPECT_EQ(string_pool::liveCount(), 2);
  EXPECT_EQ(c->value, "a");
  // Stopping with two records still live must drop them both. TearDown stops the pool again, so a
  // second stop has to be harmless.
  string_pool::stop();
  EXPECT_EQ(string_pool::liveCount(), 0);
  EXPECT_EQ(string_pool::firstLive(), nullptr);
  trackedFreeAll();
  EXPECT_EQ(trackedBlockCount(), 0u);
}

TEST_F(Strings, LoadStoreAndRelease) {
  // A string variable in the low window, as compiled code has it.
  auto* slot = static_cast<Str*>(LowArena::allocate(sizeof(Str)));
  *slot = Str{};
  StrRef ref = StrRef::of(slot);
  Str& var = *slot;
  Str loaded = strLoad(ref);  // variable holds null: a new empty string
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->value, "");
  EXPECT_EQ(string_pool::liveCount(), 1);
  strStore(ref, s("hello"));
  strStore(ref, s("world"));  // the old value is released
  // The two live records are `loaded` and "world"; the stored temporaries leave no extra record
  // behind.
  EXPECT_EQ(string_pool::liveCount(), 2);
  Str copy = strLoad(ref);
  EXPECT_EQ(copy->value, "world");
  // A load yields a separate record, so releasing the copy cannot take the variable's value away.
  EXPECT_NE(copy.addr, var.addr);
  strRelease(copy);
  strRelease(loaded);
  strRelease(Str{});
  // The survivor is "world", still owned by the variable. Deallocating the slot frees only the
  // handle's memory, and the record goes when the pool stops.
  EXPECT_EQ(string_pool::liveCount(), 1);
  LowArena::deallocate(slot);
}

TEST_F(Strings, ConcatAppendsAndConsumesTheSecond) {
  Str a = s("abc");
  Str r = strConcat(a, s("def"));
  EXPECT_EQ(r.addr, a.addr);
  EXPECT_EQ(r->value, "abcdef");
  // One record remains because the first operand is extended in place and the second is released.
  EXPECT_EQ(string_pool::liveCount(), 1);
}

TEST_F(Strings, CompareOrdersBytesAsUnsigned) {
  // Byte 0xC3 is 195 unsigned but -61 as a signed char, so only an unsigned comparison puts it
  // after "z" (122). When one text is a prefix of the other, the longer one is greater.
  struct Case {
    const char* a;
    const char* b;
    int32_t result;
  } cases[] = {{"abc", "abd", -1}, {"abc", "ab", 1}, {"", "", 0},         {"ab", "abc", -1},
               {"a", "B", 1},      {"\xC3", "z", 1}, {"same", "same", 0}, {"", "a", -1}};
  for (auto c : cases) {
    EXPECT_EQ(strCompare(s(c.a), s(c.b)), c.result) << c.a << " vs " << c.b;
  }
  // strCompare consumes both operands, so nothing is left to release.
  EXPECT_EQ(string_pool::liveCount(), 0);
}

TEST_F(Strings, TextToInteger) {
  // Leading white space and one sign are accepted, then digits up to the first other character:
  // "0x10" stops at the x and gives 0, and "- 5" has no digit directly after its sign.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"12abc", 12}, {"abc", 0}, {" -7", -7}, {"+15", 15}, {"\t\n 42 ", 42},
               {"-", 0},      {"", 0},    {"- 5", 0},  {"0x10", 0}, {"-2147483648", INT32_MIN}};
  for (auto c : cases) EXPECT_EQ(strToInt(s(c.text)), c.value) << c.text;
}

TEST_F(Strings, TextToFloat) {
  // An exponent without digits is ignored, so "3e" is 3. Unlike C's strtof, the parser takes no
  // hexadecimal, "inf" or "nan": "0x1p3" gives 0, not 8.
  struct Case {
    const char* text;
    float value;
  } cases[] = {{"1.5", 1.5f},  {"  -2.25x", -2.25f}, {"1e3", 1000.0f}, {"2.5E-1", 0.25f},
               {"3e", 3.0f},   {".5", 0.5f},         {"5.", 5.0f},     {"abc", 0.0f},
               {"inf", 0.0f},  {"nan", 0.0f},        {"0x1p3", 0.0f},  {".", 0.0f},
               {"-.e5", 0.0f}, {"0.1", 0.1f}};
  for (auto c : cases) EXPECT_EQ(strToFloat(s(c.text)), c.value) << c.text;
}

TEST_F(Strings, IntegerAndFloatFormats) {
  struct IntCase {
    int32_t n;
    const char* text;
  } ints[] = {{0, "0"}, {-1, "-1"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (auto c : ints) EXPECT_EQ(takeString(strFromInt(c.n)), c.text);

  // The six decimals are not rounded as printf would: 3.14159265f is stored as about 3.1415927 and
  // must print 3.141592. Nor are they the exact value cut short, since 0.999999f is stored as
  // about 0.99999899 yet prints 0.999999. Negative zero loses its sign.
  struct FloatCase {
    float x;
    const char* text;
  } floats[] = {{1.5f, "1.500000"},
                {-0.25f, "-0.250000"},
                {100.0f, "100.000000"},
                {3.14159265f, "3.141592"},
                {123456.7f, "123456.703125"},
                {0.999999f, "0.999999"},
                {0.0000001f, "0.000000"},
                {-0.0f, "0.000000"},
                {-1.1f, "-1.100000"},
                {0.0f, "0.000000"},
                {3.0e9f, "3000000000.000000"},
                {-INFINITY, "-Infinity"},
                {NAN, "NaN"}};
  for (auto c : floats) EXPECT_EQ(takeString(strFromFloat(c.x)), c.text) << c.x;
  EXPECT_EQ(string_pool::liveCount(), 0);
}

// A value handed over whole is counted and released like one copied in.
TEST_F(Strings, AValueTakenOverIsCountedAsAnyOther) {
  KxString* copied = newString(std::string_view("abc"));
  // At 100 characters the text exceeds the inline buffer of the usual std::string implementations,
  // so the move hands over a heap block.
  std::string value(100, 'x');
  KxString* taken = newString(std::move(value));
  EXPECT_EQ(taken->value, std::string(100, 'x'));
  EXPECT_EQ(string_pool::liveCount(), 2);
  releaseString(taken);
  releaseString(copied);
  EXPECT_EQ(string_pool::liveCount(), 0);
  EXPECT_EQ(string_pool::firstLive(), nullptr);
}

// The size checks: within the limit nothing happens, above it the request fails with the
// program's error.
TEST_F(Strings, SizeChecksRaiseTheirErrors) {
  struct Case {
    uint64_t bytes;
    void (*check)(uint64_t);
    const char* error;  // null: passes
  } cases[] = {
      {memoryLimit() + 1, checkMemoryRequest, "Out of memory"},
      {memoryLimit(), checkMemoryRequest, nullptr},
      {0, checkMemoryRequest, nullptr},
      {kMaxStringBytes + 1, checkStringSize, "String too long"},
      {12, checkStringSize, nullptr},
  };
  for (const Case& c : cases) {
    // Reset for each case, so null afterwards means that this check did not throw.
    const char* raised = nullptr;
    try {
      c.check(c.bytes);
    } catch (const KxEx& e) {
      // The pointer is compared after the handler has ended, so the message must outlive the
      // exception object.
      raised = e.message;
    }
    if (c.error)
      EXPECT_STREQ(raised, c.error) << c.bytes;
    else
      EXPECT_EQ(raised, nullptr) << c.bytes;
  }
}

TEST_F(Strings, ConstStopsAtTheFirstNul) {
  auto* text = static_cast<char*>(LowArena::allocate(8));
  // Six bytes cover both letter pairs, the inner NUL and the terminator; a string copy would stop
  // at the inner NUL and never place "cd" behind it.
  std::memcpy(text, "ab\0cd", 6);
  Str r = strConst(Ptr32<const char>::of(text));
  EXPECT_EQ(r->value, "ab");
  LowArena::deallocate(text);
}

}  // namespace
}  // namespace kx
