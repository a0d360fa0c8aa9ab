// The random number generator: exact sequences from the start state, the Schrage step against
// plain 64-bit arithmetic, seeding, and the float scaling with both ends reachable.
#include <gtest/gtest.h>

#include <cstring>

#include "text_math/random.h"

namespace {

using kx::Random;

constexpr int64_t kModulus = 2147483647;

int64_t mulMod(int64_t a, int64_t b) {
  return a * b % kModulus;
}

int64_t powMod(int64_t base, int64_t exp) {
  int64_t r = 1;
  for (base %= kModulus; exp > 0; exp >>= 1, base = mulMod(base, base))
    if (exp & 1) r = mulMod(r, base);
  return r;
}

// The state whose next step gives `next`: next times the inverse of 48271.
int32_t predecessor(int64_t next) {
  return static_cast<int32_t>(mulMod(next, powMod(48271, kModulus - 2)));
}

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(Random, FirstResultsOfARunAreExact) {
  Random r;
  EXPECT_EQ(r.state(), 4660);
  EXPECT_EQ(r.next(0, 1), 0.35565728f);
  EXPECT_EQ(r.state(), 224942860);
  EXPECT_EQ(r.next(0, 1), 0.74787515f);
  EXPECT_EQ(r.next(0, 1), 0.31705195f);
}

TEST(Random, LowSixteenBitsOfTheFirstSteps) {
  Random r;
  EXPECT_EQ(r.step(), 23308);
  EXPECT_EQ(r.step(), 49012);
  EXPECT_EQ(r.step(), 20778);
}

TEST(Random, SchrageStepMatchesModularMultiplication) {
  const int32_t states[] = {1,         2,          3399,       44487,      44488,     44489,
                            65535,     65536,      4660,       224942860,  16807,     1043618065,
                            715827882, 1073741823, 1073741824, 2147483645, 2147483646};
  for (int32_t s : states) {
    Random r(s);
    r.step();
    EXPECT_EQ(r.state(), mulMod(s, 48271)) << "from state " << s;
    EXPECT_GE(r.state(), 1);
    EXPECT_LE(r.state(), 2147483646);
  }
  // A long run stays on the modular sequence.
  Random r;
  int64_t expected = 4660;
  for (int i = 0; i < 100000; ++i) {
    r.step();
    expected = mulMod(expected, 48271);
    ASSERT_EQ(r.state(), expected) << "step " << i;
  }
}

TEST(Random, SeedKeepsTheLowSixteenBitsAndAvoidsZero) {
  struct Case {
    int32_t seed;
    int32_t state;
  };
  const Case cases[] = {{0, 1},       {65536, 1},     {1, 1},
                        {4660, 4660}, {-1, 65535},    {0x12345, 0x2345},
                        {-65536, 1},  {65535, 65535}, {0x7fffffff, 65535}};
  for (const Case& c : cases) {
    Random r(999);
    r.seed(c.seed);
    EXPECT_EQ(r.state(), c.state) << "seed " << c.seed;
  }
}

TEST(Random, SeedingWithTheStartSeedRestartsTheSequence) {
  Random a;
  float first[5];
  for (float& f : first) f = a.next(-3, 7);
  a.seed(4660);
  for (float f : first) EXPECT_EQ(bits(a.next(-3, 7)), bits(f));
  // Seeds that differ only above bit 15 give the same sequence.
  Random b, c;
  b.seed(77);
  c.seed(77 + (5 << 16));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bits(b.next(0, 100)), bits(c.next(0, 100)));
}

TEST(Random, EqualBoundsGiveThatValueAndStillAdvance) {
  Random r;
  EXPECT_EQ(r.next(5, 5), 5.0f);
  EXPECT_EQ(r.state(), 224942860);
  EXPECT_EQ(r.next(-2.5f, -2.5f), -2.5f);
  EXPECT_NE(r.state(), 224942860);
}

TEST(Random, BothEndsAreReachable) {
  // u = 0 gives from; u = 65535 gives to exactly, because 65535 * k rounds to 1.
  struct Case {
    int64_t next;  // the state the step lands on
    float from, to, expected;
  };
  const Case cases[] = {{65536, 0, 1, 0},         {65535, 0, 1, 1},   {65536 * 3, 1, 0, 1},
                        {65535 + 65536, 1, 0, 0}, {65536, 10, 0, 10}, {65535, 10, 0, 0},
                        {65535, -1, 0, 0},        {65536, -1, 0, -1}, {65535, 2, 7, 7},
                        {65535, -100, 100, 100}};
  for (const Case& c : cases) {
    Random r(predecessor(c.next));
    EXPECT_EQ(r.next(c.from, c.to), c.expected)
        << "from " << c.from << " to " << c.to << " landing on " << c.next;
    EXPECT_EQ(r.state(), c.next);
  }
}

TEST(Random, ResultsStayWithinTheBoundsInEitherOrder) {
  struct Range {
    float from, to;
  };
  const Range ranges[] = {{0, 1}, {1, 0}, {10, 0}, {-1, 0}, {-50, 50}, {3.5f, -2.25f}};
  for (const Range& range : ranges) {
    Random r;
    float lo = std::min(range.from, range.to), hi = std::max(range.from, range.to);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 2000000; ++i) {
      float v = r.next(range.from, range.to);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      sawLo |= v == lo;
      sawHi |= v == hi;
    }
    EXPECT_TRUE(sawLo && sawHi) << range.from << ".." << range.to;
  }
}

TEST(Random, ScalingRoundsEachStepToSinglePrecision) {
  // ((to - from) * u) * k + from, each product and sum rounded to float.
  const float k = 1.0f / 65535.0f;
  EXPECT_EQ(bits(k), 0x37800080u);  // 1.5259022e-05
  Random r(predecessor(12345 + (7 << 16)));
  float d = 0.3f - (-0.7f);
  float expected = (d * 12345.0f) * k + -0.7f;
  EXPECT_EQ(bits(r.next(-0.7f, 0.3f)), bits(expected));
}

// Rand's integers: the lowest and highest states reach the two ends of any range of up to
// 2^31 - 3 values (as many as the states), in either order; every value of a small range
// comes about equally often; wide ranges are covered.
TEST(RandomInt, BothEndsComeFromTheEndStatesInEitherOrder) {
  struct Case {
    int32_t from, to, lo, hi;
  } cases[] = {
      {1, 6, 1, 6},
      {6, 1, 1, 6},
      {-3, 2, -3, 2},
      {5, 5, 5, 5},
      {0, 1, 0, 1},
      {-1073741822, 1073741822, -1073741822, 1073741822},
      {2147483644, 0, 0, 2147483644},
  };
  for (const Case& c : cases) {
    Random first(predecessor(1));
    EXPECT_EQ(first.nextInt(c.from, c.to), c.lo) << c.from << " " << c.to;
    EXPECT_EQ(first.state(), 1);
    Random last(predecessor(kModulus - 1));
    EXPECT_EQ(last.nextInt(c.from, c.to), c.hi) << c.from << " " << c.to;
  }
  // The whole 32-bit range, either way round, is drawn from both halves.
  Random r;
  int negative = 0;
  for (int i = 0; i < 200; ++i) negative += r.nextInt(INT32_MAX, INT32_MIN) < 0;
  EXPECT_GT(negative, 60);
  EXPECT_LT(negative, 140);
}

TEST(RandomInt, SmallRangesComeOutEvenlyAndWideOnesSpread) {
  Random r;
  int counts[6] = {};
  for (int i = 0; i < 60000; ++i) {
    const int32_t v = r.nextInt(3, -2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 3);
    ++counts[v + 2];
  }
  for (int n : counts) {
    EXPECT_GT(n, 9500);
    EXPECT_LT(n, 10500);
  }
  // A range wider than 16 bits reaches values the low 16 bits of the state alone could not.
  int above = 0, odd = 0;
  for (int i = 0; i < 1000; ++i) {
    const int32_t v = r.nextInt(0, 1000000);
    above += v > 65535;
    odd += v & 1;
  }
  EXPECT_GT(above, 900);
  EXPECT_GT(odd, 400);
  EXPECT_LT(odd, 600);
}

TEST(RandomInt, SharesTheStateWithTheFloatsAndFollowsTheSeed) {
  Random a, b;
  a.seed(77);
  b.seed(77);
  const int32_t first = a.nextInt(1, 1000);
  EXPECT_EQ(b.nextInt(1, 1000), first);
  a.next(0.0f, 1.0f);  // one step of the float draw
  b.step();
  EXPECT_EQ(a.state(), b.state());
  EXPECT_EQ(a.nextInt(1, 1000), b.nextInt(1, 1000));
  Random c;
  c.seed(78);
  EXPECT_NE(c.nextInt(1, 1000000), Random(77).nextInt(1, 1000000));
}

}  // namespace
