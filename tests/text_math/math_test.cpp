// The maths functions: degree conversions through single-precision factors, domain edges
// giving NaN or infinities, and rounding through double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "text_math/math_functions.h"

namespace {

using namespace kx::math;

// Compares the float results of the maths functions with expected values by bit pattern rather
// than by value, so a difference in the last digit or a wrong sign on zero fails. bits() copies
// the four bytes of a float into an integer, and the table of exact results goes through it row by
// row, naming the row that fails. NaN results are checked with isnan instead, since a NaN has many
// bit patterns and is unequal even to itself.
uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Math, ConversionFactorsAreTheNearestFloats) {
  // Pi / 180 rounded to float. 90 times this factor lands slightly above pi / 2, which is why Cos
  // 90 below is about -4.4e-08 and not 0.
  EXPECT_EQ(bits(kDegToRad), 0x3C8EFA35u);  // 0.017453292
  EXPECT_EQ(bits(kRadToDeg), 0x42652EE1u);  // 57.29578
}

TEST(Math, ExactResults) {
  struct Case {
    const char* what;
    float got;
    float expected;
  };
  // Some rows rest on rounding or range: 0.01f is really about 0.0099999998, whose logarithm
  // misses -2 by less than a float can hold, and e^100 is beyond the largest float, so it becomes
  // infinity.
  const Case cases[] = {
      {"Sin 90", sinDeg(90), 1.0f},
      {"Sin 0", sinDeg(0), 0.0f},
      {"Cos 90 (the factor is not exact)", cosDeg(90), -4.371139e-08f},
      {"Cos 0", cosDeg(0), 1.0f},
      {"Cos 180", cosDeg(180), -1.0f},
      {"Sin 30", sinDeg(30), 0.5f},
      {"Tan 45", tanDeg(45), 1.0f},
      {"ASin 1", asinDeg(1), 90.0f},
      {"ASin -1", asinDeg(-1), -90.0f},
      {"ACos -1", acosDeg(-1), 180.0f},
      {"ACos 1", acosDeg(1), 0.0f},
      {"ATan 1", atanDeg(1), 45.0f},
      {"ATan -inf", atanDeg(-kInf), -90.0f},
      {"ATan2 1,0", atan2Deg(1, 0), 90.0f},
      {"ATan2 0,-1", atan2Deg(0, -1), 180.0f},
      {"ATan2 0,0", atan2Deg(0, 0), 0.0f},
      {"ATan2 -1,-1", atan2Deg(-1, -1), -135.0f},
      {"Sqr 16", sqr(16), 4.0f},
      {"Sqr 2", sqr(2), 1.41421354f},
      {"Floor -0.5", floorOf(-0.5f), -1.0f},
      {"Floor 2.999", floorOf(2.999f), 2.0f},
      {"Floor 16777215.0", floorOf(16777215.0f), 16777215.0f},
      {"Ceil 0.2", ceilOf(0.2f), 1.0f},
      {"Ceil -1.5", ceilOf(-1.5f), -1.0f},
      {"Exp 0", expOf(0), 1.0f},
      {"Exp 1", expOf(1), 2.71828183f},
      {"Log 0.5", logOf(0.5f), -0.693147182f},
      {"Log 1", logOf(1), 0.0f},
      {"Log10 1000", log10Of(1000), 3.0f},
      {"Log10 0.01", log10Of(0.01f), -2.0f},
      {"Log 0", logOf(0), -kInf},
      {"Log10 0", log10Of(0), -kInf},
      {"Floor inf", floorOf(kInf), kInf},
      {"Ceil -inf", ceilOf(-kInf), -kInf},
      {"Exp 100", expOf(100), kInf},
  };
  // Rows expecting 0.0f, such as Log 1, also require the zero to be positive.
  for (const Case& c : cases) EXPECT_EQ(bits(c.got), bits(c.expected)) << c.what << " = " << c.got;
}

TEST(Math, CeilOfANegativeFractionIsNegativeZero) {
  // -0.0f == 0.0f is true, so only the bits, the sign bit alone, can tell the two zeros apart.
  EXPECT_EQ(bits(ceilOf(-0.5f)), 0x80000000u);
  EXPECT_EQ(bits(floorOf(-0.0f)), 0x80000000u);
}

TEST(Math, OutsideTheDomainGivesNaN) {
  // Covers both arguments that have no real result, such as sqr(-1) or sinDeg(kInf), and NaN
  // arguments that must pass through, as in floorOf(kNaN).
  const float nanResults[] = {sqr(-1),       logOf(-1),      log10Of(-1),
                              asinDeg(2),    acosDeg(-1.5f), sinDeg(kInf),
                              floorOf(kNaN), ceilOf(kNaN),   atan2Deg(kNaN, 1)};
  for (float f : nanResults) EXPECT_TRUE(std::isnan(f));
}

}  // namespace
