// The integer and float helpers of compiled code: absolute values, signs, Mod (whose division
// by zero faults in the processor, as compiled code's own would) and powers.
#include "language/numeric.h"

#include <cmath>

namespace kx {

int32_t numAbs(int32_t n) {
  // In unsigned arithmetic, so that the smallest integer comes back unchanged.
  return n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
}

int32_t numSgn(int32_t n) {
  return n > 0 ? 1 : (n < 0 ? -1 : 0);
}

int32_t numMod(int32_t a, int32_t b) {
  // Every remainder by -1 is 0; the division itself would fault for the smallest integer.
  if (b == -1) return 0;
  int32_t quotient, remainder;
  // The division is executed whatever the divisor, so that 0 faults in the processor.
  asm volatile("cltd\n\tidivl %2" : "=a"(quotient), "=&d"(remainder) : "r"(b), "0"(a) : "cc");
  (void)quotient;
  return remainder;
}

float numFAbs(float x) {
  return x >= 0 ? x : -x;
}

float numFSgn(float x) {
  return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f);
}

float numFMod(float a, float b) {
  return std::fmod(a, b);
}

float numFPow(float a, float b) {
  return std::pow(a, b);
}

}  // namespace kx
