// Coordinate arithmetic shared by the canvas, collision, transforms and the buffer commands:
// sums made in 64 bits and saturated to 32, so extreme program values clip instead of wrapping,
// and single-precision floors that saturate (NaN gives 0).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kx {

inline int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The floor of v as an integer; NaN gives 0, values beyond the int range saturate.
inline int32_t floorToInt(float v) {
  if (std::isnan(v)) return 0;
  const float f = std::floor(v);
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(f);
}

}  // namespace kx
