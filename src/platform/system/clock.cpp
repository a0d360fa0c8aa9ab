// The millisecond clock over the monotonic clock (counting from boot), and sleeping in
// milliseconds.
#include "platform/system/clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace kx::platform {

uint32_t milliSecs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);  // counts from boot
  uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kx::platform
