// Copies of pixel rectangles that leave out the pixels equal to a key: the inner loop of every
// masked blit. Each pixel size (2, 3 or 4 bytes) has a portable kernel and, for processors with
// AVX2, one built on vector compares and masked stores; the better one is chosen once, by what
// the processor supports.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::platform {

// One rectangle to copy: width x height pixels from src to dst, rows pitch bytes apart, 2- and
// 4-byte pixels at addresses that are multiples of their size (as a surface keeps them). The two
// rectangles must not overlap. Only the pixel's own bytes of key count.
struct KeyedCopy {
  const uint8_t* src;
  ptrdiff_t srcPitch;
  uint8_t* dst;
  ptrdiff_t dstPitch;
  int width;   // > 0
  int height;  // > 0
  uint32_t key;
};

using KeyedCopyKernel = void (*)(const KeyedCopy&);

enum class KernelSet { kPortable, kAvx2, kAvx512 };

// Whether this processor runs the kernels of a set (the portable set always).
bool kernelSetRuns(KernelSet set);
// The kernel of a set for pixels of 2, 3 or 4 bytes; the caller checks kernelSetRuns first.
KeyedCopyKernel keyedCopyKernel(KernelSet set, int bytesPerPixel);
// The best kernel this processor runs for pixels of 2, 3 or 4 bytes.
KeyedCopyKernel keyedCopyKernel(int bytesPerPixel);

}  // namespace kx::platform
