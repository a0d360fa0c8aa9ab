// The memory a run may ask for: requests are sized in 64 bits and checked against this limit
// before anything is allocated, so a program asking for more ends with "Out of memory" instead
// of overflowing a size or driving the machine out of memory.
#pragma once

#include <atomic>
#include <cstdint>

namespace kx {

// The largest single request: 4 GiB (all that a program with 32-bit addresses could ever hold),
// or less on a machine with under 8 GiB of memory (half of it) or when the process's
// address-space or data limit is lower.
uint64_t memoryLimit();

// a * b, or UINT64_MAX when the product does not fit 64 bits (always above the limit).
uint64_t sizeProduct(uint64_t a, uint64_t b);

namespace memory_limit_detail {
// memoryLimit() once it has been read; 0 before.
extern std::atomic<uint64_t> known;
void checkAgainstLimit(uint64_t bytes);
}  // namespace memory_limit_detail

// Raises "Out of memory" when bytes is above memoryLimit(). Inline: every string value and
// block asks, and a request within the limit read before costs one compare.
inline void checkMemoryRequest(uint64_t bytes) {
  if (bytes <= memory_limit_detail::known.load(std::memory_order_relaxed)) [[likely]]
    return;
  memory_limit_detail::checkAgainstLimit(bytes);
}

}  // namespace kx
