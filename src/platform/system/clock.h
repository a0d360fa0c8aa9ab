// Millisecond clock: milliseconds since the system started, wrapping at 2^32.
#pragma once

#include <cstdint>

namespace kx::platform {

uint32_t milliSecs();
void sleepMs(int ms);

}  // namespace kx::platform
