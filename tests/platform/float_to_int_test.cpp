// Tests of the named float-to-integer conversions at the edges where their rules differ: NaN,
// the infinities, the ends of the integer range and halves.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/system/float_to_int.h"

namespace kx::platform {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
  float value;
  int32_t truncatedSaturating;
  int32_t truncatedInvalidToMin;
  int32_t flooredSaturating;
};

const Case kCases[] = {
    {std::numeric_limits<float>::quiet_NaN(), 0, kMin, 0},
    {kInf, kMax, kMin, kMax},
    {-kInf, kMin, kMin, kMin},
    {2147483648.0f, kMax, kMin, kMax},                    // 2^31, one past the largest integer
    {2147483520.0f, 2147483520, 2147483520, 2147483520},  // the largest float below 2^31
    {-2147483648.0f, kMin, kMin, kMin},                   // -2^31, the smallest integer itself
    {-2147483904.0f, kMin, kMin, kMin},                   // the next float below -2^31
    {2.5f, 2, 2, 2},
    {-2.5f, -2, -2, -3},
    {0.5f, 0, 0, 0},
    {-0.5f, 0, 0, -1},
    {3.999f, 3, 3, 3},
    {-0.0f, 0, 0, 0},
    {1e-45f, 0, 0, 0},  // the smallest subnormal
    {-1e-45f, 0, 0, -1},
};

TEST(FloatToIntTest, EachRuleAtTheEdges) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    EXPECT_EQ(truncateSaturating(c.value), c.truncatedSaturating);
    EXPECT_EQ(truncateInvalidToMin(c.value), c.truncatedInvalidToMin);
    EXPECT_EQ(floorSaturating(c.value), c.flooredSaturating);
  }
}

}  // namespace
}  // namespace kx::platform
