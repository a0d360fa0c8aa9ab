// The random generator's steps (Park-Miller with Schrage's decomposition), its scaling to a
// float range and its seeding.
#include "text_math/random.h"

namespace kx {
namespace {

constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kMultiplier = 48271;
constexpr int32_t kQuotient = kModulus / kMultiplier;   // 44488
constexpr int32_t kRemainder = kModulus % kMultiplier;  // 3399
// The float nearest to 1/65535; 65535 times it rounds to exactly 1, so both ends occur.
constexpr float kUnitScale = 1.0f / 65535.0f;

}  // namespace

int32_t Random::step() {
  // Schrage: 48271 * s mod m without leaving 32 bits.
  int32_t hi = state_ / kQuotient;
  int32_t lo = state_ % kQuotient;
  int32_t s = kMultiplier * lo - kRemainder * hi;
  if (s < 0) s += kModulus;
  state_ = s;
  return s & 0xffff;
}

float Random::next(float from, float to) {
  float u = static_cast<float>(step());
  // One single-precision rounding per step, in this order.
  float d = to - from;
  float scaled = d * u;
  float unit = scaled * kUnitScale;
  return unit + from;
}

int32_t Random::nextInt(int32_t from, int32_t to) {
  const int64_t lo = from < to ? from : to;
  const int64_t hi = from < to ? to : from;
  step();
  // state_ lies in 1..m-1: state_ - 1 over m - 1 is a fraction in [0, 1) with 2^31 - 2 steps.
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;  // at most 2^32
  const uint64_t offset = static_cast<uint64_t>(state_ - 1) * span / (kModulus - 1);
  return static_cast<int32_t>(lo + static_cast<int64_t>(offset));
}

void Random::seed(int32_t seed) {
  state_ = seed & 0xffff;
  if (state_ == 0) state_ = 1;
}

}  // namespace kx
