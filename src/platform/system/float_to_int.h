// Conversions of single-precision values to 32-bit integers, each named after its rule: which
// way it rounds, and what NaN and values beyond the integer range give.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kx::platform {

// Toward zero; values beyond the integer range give its nearest end, NaN gives 0.
inline int32_t truncateSaturating(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Toward zero; values beyond the integer range and NaN give the smallest integer, as the
// processor's own truncating conversion does.
inline int32_t truncateInvalidToMin(float v) {
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Toward minus infinity; values beyond the integer range give its nearest end, NaN gives 0.
inline int32_t floorSaturating(float v) {
  if (std::isnan(v)) return 0;
  const float f = std::floor(v);
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(f);
}

}  // namespace kx::platform
