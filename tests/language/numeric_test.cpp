// The numeric helpers: signs of Mod, the smallest integer, and the float forms.
#include "language/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kx {
namespace {

// The int32_t range has no positive counterpart for kMin, so the tables use it where negating or
// dividing would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The remainder follows a division that truncates toward zero: -7 / 3 gives -2, which leaves -7 +
// 6 = -1. In the kMin, -1 row the quotient would be 2^31, which does not fit in int32_t, yet the
// remainder must still come out as 0.
TEST(Numeric, ModTakesTheSignOfTheDividend) {
  struct Case {
    int32_t a, b, r;
  } cases[] = {
      {7, 3, 1},        {-7, 3, -1},   {7, -3, 1},    {-7, -3, -1}, {6, 3, 0},    {-6, 3, 0},
      {0, 5, 0},        {2, 5, 2},     {-2, 5, -2},   {kMax, 2, 1}, {kMin, 2, 0}, {kMin, 3, -2},
      {kMin, kMax, -1}, {kMin, -1, 0}, {kMax, -1, 0}, {5, kMin, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(numMod(c.a, c.b), c.r) << c.a << " Mod " << c.b;
}

// The absolute value of kMin has to wrap back to kMin, while kMin + 1 still maps to kMax.
TEST(Numeric, AbsAndSgn) {
  struct Case {
    int32_t n, abs, sgn;
  } cases[] = {
      {5, 5, 1}, {-5, 5, -1}, {0, 0, 0}, {kMax, kMax, 1}, {kMin + 1, kMax, -1}, {kMin, kMin, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numAbs(c.n), c.abs) << c.n;
    EXPECT_EQ(numSgn(c.n), c.sgn) << c.n;
  }
}

// 1e-45f is a subnormal, so flushing tiny values to zero would break its row.
TEST(Numeric, FloatAbsAndSgn) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, abs, sgn;
  } cases[] = {
      {2.5f, 2.5f, 1.0f}, {-2.5f, 2.5f, -1.0f},   {0.0f, 0.0f, 0.0f},
      {-inf, inf, -1.0f}, {1e-45f, 1e-45f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numFAbs(c.x), c.abs) << c.x;
    EXPECT_EQ(numFSgn(c.x), c.sgn) << c.x;
  }
  EXPECT_EQ(numFSgn(-0.0f), 0.0f);
  // NaN is neither above nor below zero and counts as sign 0.
  EXPECT_EQ(numFSgn(std::nanf("")), 0.0f);
}

TEST(Numeric, FloatModAndPower) {
  EXPECT_FLOAT_EQ(numFMod(7.5f, 2.0f), 1.5f);
  EXPECT_FLOAT_EQ(numFMod(-7.5f, 2.0f), -1.5f);
  EXPECT_FLOAT_EQ(numFMod(7.5f, -2.0f), 1.5f);
  EXPECT_TRUE(std::isnan(numFMod(1.0f, 0.0f)));
  EXPECT_FLOAT_EQ(numFPow(2.0f, 10.0f), 1024.0f);
  EXPECT_FLOAT_EQ(numFPow(9.0f, 0.5f), 3.0f);
  EXPECT_FLOAT_EQ(numFPow(2.0f, -2.0f), 0.25f);
  EXPECT_TRUE(std::isnan(numFPow(-8.0f, 1.0f / 3.0f)));
}

}  // namespace
}  // namespace kx
