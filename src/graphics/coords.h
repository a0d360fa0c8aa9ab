// Coordinate arithmetic shared by the canvas, collision, transforms and the buffer commands:
// sums made in 64 bits and saturated to 32, so extreme program values clip instead of wrapping.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kx {

inline int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace kx
