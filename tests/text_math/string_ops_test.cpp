// The string rules: cutting, searching, padding, trimming, codes and renderings as tables of
// cases; the parameter errors; Replace against a literal restart-from-the-start reference.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "runtime/errors.h"
#include "text_math/string_ops.h"

namespace {

using namespace kx::text;
using namespace std::string_literals;

// Checks the string functions mostly through tables whose rows hold a label, a result and the
// expected text. The results in a TextCase list are computed before expectAll() compares the first
// row, so an exception from one call ends that test with no row compared. Calls expected to raise
// an error are therefore wrapped in functions and run one at a time by errorOf(), which turns the
// exception into text. Replace is checked against fixed results and also against literalReplace(),
// a slow but direct form of its rule.
struct TextCase {
  const char* what;
  std::string got;
  std::string expected;
};

// Both sides are std::string, so lengths and embedded zero bytes count in the comparison. Rows
// that need a zero byte use the s suffix, because a plain literal would end at it.
void expectAll(std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Mid counts positions from 1, so start 3 in abcdef is the c and a count of 2 gives cd. A negative
// count means the rest of the string, a count past the end is clipped, and a start past the end
// gives an empty string, even for the largest int32_t.
TEST(StringOps, Cutting) {
  expectAll({
      {"Left abc 0", left("abc", 0), ""},
      {"Left abc 2", left("abc", 2), "ab"},
      {"Left abc 5", left("abc", 5), "abc"},
      {"Left empty 3", left("", 3), ""},
      {"Right abc 2", right("abc", 2), "bc"},
      {"Right abc 9", right("abc", 9), "abc"},
      {"Right abc 0", right("abc", 0), ""},
      {"Mid abcdef 3", mid("abcdef", 3, -1), "cdef"},
      {"Mid abcdef 3 2", mid("abcdef", 3, 2), "cd"},
      {"Mid abcdef 9", mid("abcdef", 9, -1), ""},
      {"Mid abcdef 7", mid("abcdef", 7, 2), ""},
      {"Mid abcdef 5 10", mid("abcdef", 5, 10), "ef"},
      {"Mid abcdef 1 0", mid("abcdef", 1, 0), ""},
      {"Mid abcdef 2 -5", mid("abcdef", 2, -5), "bcdef"},
      {"Mid with zero byte", mid("a\0bc"s, 2, 2), "\0b"s},
      {"Mid huge start", mid("abc", 2147483647, -1), ""},
  });
}

// Results are positions from 1 in the whole string, not from the starting point: bc in abcabc
// searched from 3 is found at 5. 0 means not found. An empty search text is found at the start
// position itself as long as that is at most one past the end, so in abc 4 gives 4 and 5 gives 0.
TEST(StringOps, Instr) {
  struct Case {
    std::string s, find;
    int32_t from, expected;
  };
  const Case cases[] = {
      {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 3, 5},  {"abcabc", "bc", 7, 0},
      {"abcabc", "bc", 6, 0}, {"abcabc", "abc", 4, 4}, {"abc", "", 1, 1},
      {"abc", "", 4, 4},      {"abc", "", 5, 0},       {"", "", 1, 1},
      {"", "a", 1, 0},        {"abc", "C", 1, 0},      {"aXa", "a", 2, 3},
      {"abc", "abcd", 1, 0},  {"a\0b"s, "\0"s, 1, 2},  {"abc", "c", 2147483647, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(instr(c.s, c.find, c.from), c.expected)
        << "Instr(" << c.s << ", " << c.find << ", " << c.from << ")";
}

// When the size is too small, LSet keeps the left end (ab) and RSet the right end (bc). A negative
// repeat count gives an empty string, whereas a negative size for LSet or RSet is an error, tested
// below.
TEST(StringOps, PaddingAndAlignment) {
  expectAll({
      {"LSet abc 5", lset("abc", 5), "abc  "},
      {"LSet abc 2", lset("abc", 2), "ab"},
      {"LSet abc 3", lset("abc", 3), "abc"},
      {"LSet abc 0", lset("abc", 0), ""},
      {"LSet empty 2", lset("", 2), "  "},
      {"RSet abc 5", rset("abc", 5), "  abc"},
      {"RSet abc 2", rset("abc", 2), "bc"},
      {"RSet abc 3", rset("abc", 3), "abc"},
      {"RSet abc 0", rset("abc", 0), ""},
      {"String ab 3", repeat("ab", 3), "ababab"},
      {"String ab 0", repeat("ab", 0), ""},
      {"String ab -1", repeat("ab", -1), ""},
      {"String empty 5", repeat("", 5), ""},
  });
}

TEST(StringOps, CaseAndTrim) {
  // toUpper and toLower change their argument in place, so they run before the table is built. The
  // inputs include the characters just outside the letter ranges, such as ` and { or @ and [, and
  // bytes above 127, all of which must stay as they are.
  std::string up = "abcXYZ 09{`\xe9\xc9z";
  toUpper(up);
  std::string low = "ABCxyz @[\xc9\xe9Z";
  toLower(low);
  // Trim strips from both ends each byte outside 33 to 126, not just blanks: ! is 33 and ~ is 126,
  // so these two survive while 127 and the high bytes around them go.
  expectAll({
      {"Upper", up, "ABCXYZ 09{`\xe9\xc9Z"},
      {"Lower", low, "abcxyz @[\xc9\xe9z"},
      {"Trim tab space x space LF", trim("\t x \n"), "x"},
      {"Trim three spaces", trim("   "), ""},
      {"Trim empty", trim(""), ""},
      {"Trim keeps inner blanks", trim("  a b  "), "a b"},
      {"Trim control, 127 and high bytes", trim("\x01\x7f\x80\xff!~\xa0\x7f\x1f"), "!~"},
      {"Trim zero bytes", trim("\0a\0"s), "a"},
      {"Trim only high bytes", trim("\xe9\xe9"), ""},
  });
}

// Chr uses only the low eight bits of its argument: 321 is 256 + 65 and gives A, and -1 gives byte
// 255. Hex and Bin keep their leading zeros, with a fixed 8 and 32 digits, and show negative
// numbers in two's complement.
TEST(StringOps, CodesAndRenderings) {
  expectAll({
      {"Chr 65", chr(65), "A"},
      {"Chr 321", chr(321), "A"},
      {"Chr 0", chr(0), "\0"s},
      {"Chr -1", chr(-1), "\xff"},
      {"Hex 255", hex(255), "000000FF"},
      {"Hex -1", hex(-1), "FFFFFFFF"},
      {"Hex 0", hex(0), "00000000"},
      {"Hex min", hex(INT32_MIN), "80000000"},
      {"Hex 0x1234ABCD", hex(0x1234ABCD), "1234ABCD"},
      {"Bin 5", bin(5), std::string(29, '0') + "101"},
      {"Bin -1", bin(-1), std::string(32, '1')},
      {"Bin min", bin(INT32_MIN), "1" + std::string(31, '0')},
  });
  EXPECT_EQ(chr(0).size(), 1u);
  // -1 sets an empty string apart from one that starts with a zero byte, which gives 0. Bytes are
  // read as unsigned, so \xc8 is 200 and not -56.
  EXPECT_EQ(asc(""), -1);
  EXPECT_EQ(asc("\xc8xyz"), 200);
  EXPECT_EQ(asc("A"), 65);
  EXPECT_EQ(asc("\0a"s), 0);
}

// No value means that the call returned normally. Exceptions other than KxEx are not caught here
// and fail the test that made the call.
std::optional<std::string> errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const kx::KxEx& e) {
    // The message may be null, and building a std::string from a null pointer is undefined, so
    // that case gets a text of its own. The message is copied before the exception object goes
    // away.
    return e.message ? std::string(e.message) : std::string("(quiet end)");
  }
  return std::nullopt;
}

// The first message is for counts below 0, so 0 passes; the second is for start positions below 1.
// The Instr row with two empty strings shows that the start is checked even when there is nothing
// to search.
TEST(StringOps, ParameterErrors) {
  const std::string positive = "parameter must be positive";
  const std::string aboveZero = "parameter must be greater than 0";
  struct Case {
    const char* what;
    std::function<void()> call;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"Left -1", [] { left("abc", -1); }, positive},
      {"Right -1", [] { right("abc", -1); }, positive},
      {"LSet -1", [] { lset("abc", -1); }, positive},
      {"RSet min", [] { rset("abc", INT32_MIN); }, positive},
      {"Mid start 0", [] { mid("abc", 0, -1); }, aboveZero},
      {"Mid start -3", [] { mid("abc", -3, 1); }, aboveZero},
      {"Instr from 0", [] { instr("abcabc", "bc", 0); }, aboveZero},
      {"Instr from -1 on empty", [] { instr("", "", -1); }, aboveZero},
      {"Left 0 is accepted", [] { left("abc", 0); }, std::nullopt},
      {"RSet 0 is accepted", [] { rset("abc", 0); }, std::nullopt},
      {"Mid negative count is accepted", [] { mid("abc", 1, -9); }, std::nullopt},
      {"String negative repeat is accepted", [] { repeat("abc", -9); }, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.what;
}

// The rule as stated: find the first occurrence from the start, replace it, start again.
// Returns nothing if it has not finished after maxSteps replacements.
std::optional<std::string> literalReplace(std::string s, const std::string& from,
                                          const std::string& to, int maxSteps) {
  // The bound is needed because some pairs never finish: replacing a by aa always leaves another
  // a. The search for a match comes before each replacement, so a text completed by exactly the
  // last permitted step also returns nothing.
  for (int step = 0; step < maxSteps; ++step) {
    // Searching from 0 each time finds matches that a replacement has just formed with the text
    // before it: with ab to b, aab becomes ab and then b.
    size_t at = s.find(from);
    if (at == std::string::npos) return s;
    s.replace(at, from.size(), to);
  }
  return std::nullopt;
}

// In the row "a produced match", aab becomes abb and then bbb, the second match being made of an
// old a and a new b. In "collapse", aaaa shrinks to aaa, aa and a.
TEST(StringOps, ReplaceRestartsFromTheStart) {
  expectAll({
      {"ab by b in aab", replace("aab", "ab", "b"), "b"},
      {"plain", replace("hello world", "o", "0"), "hell0 w0rld"},
      {"case matters", replace("aAaA", "a", "x"), "xAxA"},
      {"no match", replace("abc", "x", "y"), "abc"},
      {"to empty", replace("banana", "an", ""), "ba"},
      {"a produced match", replace("aab", "ab", "bb"), "bbb"},
      {"collapse", replace("aaaa", "aa", "a"), "a"},
      {"longer to", replace("xaxa", "a", "bc"), "xbcxbc"},
      {"zero bytes", replace("a\0b\0"s, "\0"s, "-"), "a-b-"},
      {"empty string", replace("", "a", "b"), ""},
  });
}

// If from is empty or occurs inside to, restarting would find a match forever, so these pairs get
// a single pass instead.
TEST(StringOps, ReplaceThatWouldNeverFinish) {
  expectAll({
      {"empty from leaves the string", replace("abc", "", "x"), "abc"},
      {"to holding from: one pass", replace("banana", "a", "aa"), "baanaanaa"},
      {"to equal to from: one pass", replace("abab", "ab", "ab"), "abab"},
      {"to holding from, no match", replace("xyz", "a", "ba"), "xyz"},
  });
  // A short chain that makes new matches finishes and is exact.
  EXPECT_EQ(replace("aaab", "ab", "bba"), *literalReplace("aaab", "ab", "bba", 1000));
}

TEST(StringOps, ReplaceChainsAreExactUpToTheSizeLimit) {
  // Each replacement moves an a behind a doubled run of b's: a^n b becomes b^(2^n) a^n after
  // about 2^n replacements, and the result holds no "ab".
  const std::string chain = std::string(22, 'a') + "b";
  // With 22 a's the result has 2^22 b's, about 4 MiB, which stays well under the size limit. The
  // replacement bba does not contain ab, so the restarting rule applies and not the single pass.
  EXPECT_EQ(replace(chain, "ab", "bba"), std::string(1u << 22, 'b') + std::string(22, 'a'));
  // Growing past 64 MiB is refused with an error, never cut short or returned half done: here
  // each replacement adds a MiB, and the 65th passes the limit.
  const std::string mebibyte = std::string(1 << 20, 'b') + "a";
  EXPECT_EQ(errorOf([&] { replace(std::string(70, 'a') + "b", "ab", mebibyte); }),
            "Replace result larger than 64 MiB");
  // A chain that does not grow but would take very long (moving every a in front of every b,
  // one swap per replacement, 2 x 11600^2 bytes read back) is refused too.
  const std::string sorted = std::string(11600, 'b') + std::string(11600, 'a');
  // The string stays at 23200 bytes, so only the step limit can stop it. 2 x 11600^2 is 269120000,
  // just above 268435456; with runs of 11500 the same count would be 264500000 and stay below it.
  EXPECT_EQ(errorOf([&] { replace(sorted, "ba", "ab"); }),
            "Replace needs more than 268435456 steps");
  // The same kind of chain on a short string finishes exactly.
  EXPECT_EQ(replace("bbbaaa", "ba", "ab"), "aaabbb");
}

TEST(StringOps, ReplaceAgreesWithTheLiteralRuleOnRandomInputs) {
  // A fixed seed gives the same inputs on each run. The numbers are reduced with % because the
  // output of mt19937 is fixed by the standard, while that of the library's distributions is not.
  std::mt19937 rng(20260315);
  auto randomText = [&](size_t maxLen, int alphabet) {
    std::string s(rng() % (maxLen + 1), 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
  };
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    // Only two or three different letters, so that matches and matches formed by replacements are
    // frequent in short strings.
    int alphabet = 2 + static_cast<int>(rng() % 2);
    std::string s = randomText(24, alphabet);
    std::string from = randomText(4, alphabet);
    if (from.empty()) continue;
    std::string to = randomText(5, alphabet);
    // Such pairs take the single pass, which the literal rule does not describe.
    if (to.find(from) != std::string::npos) continue;
    std::optional<std::string> expected = literalReplace(s, from, to, 5000);
    // Skips chains that the reference did not finish within 5000 steps and results too long to be
    // worth comparing.
    if (!expected || expected->size() > 4096) continue;
    ASSERT_EQ(replace(s, from, to), *expected)
        << "Replace(" << s << ", " << from << ", " << to << ")";
    ++compared;
  }
  // Guards against the skips above leaving too few comparisons for the test to mean anything.
  EXPECT_GT(compared, 10000);
}

// After aa in aaa is replaced, the search goes on behind it, leaving ba. For aab the pass stops at
// ab, where replace() would go on to b.
TEST(StringOps, ReplaceOnePassIsLeftToRightWithoutOverlap) {
  expectAll({
      {"overlap", replaceOnePass("aaa", "aa", "b"), "ba"},
      {"produced text is not rescanned", replaceOnePass("aab", "ab", "b"), "ab"},
      {"empty from", replaceOnePass("abc", "", "x"), "abc"},
  });
}

TEST(StringOps, ReplaceOnALargeStringIsLinear) {
  // One million single-byte replacements that grow the string: the streaming rescans finish
  // (a naive restart from the start would take about 10^12 steps).
  std::string s(1000000, 'a');
  std::string out = replace(s, "a", "bc");
  EXPECT_EQ(out.size(), 2000000u);
  EXPECT_EQ(out.substr(0, 6), "bcbcbc");
}

}  // namespace
