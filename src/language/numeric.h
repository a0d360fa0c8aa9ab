// The integer and float helpers that compiled code calls instead of open-coding them.
#pragma once

#include <cstdint>

namespace kx {

int32_t numAbs(int32_t n);
int32_t numSgn(int32_t n);
// Remainder of the division truncated toward zero, with the sign of a. A divisor of 0 executes
// the processor's division, whose fault the run frame reports as "Integer divide by zero".
int32_t numMod(int32_t a, int32_t b);
float numFAbs(float x);
float numFSgn(float x);
float numFMod(float a, float b);
float numFPow(float a, float b);

}  // namespace kx
