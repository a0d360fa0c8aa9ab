// The language's number texts and text comparison: how an integer or a float is written as
// text, how text is read as a number, how two texts compare. Pure functions with no runtime
// state, compiled into the runtime and into the compiler alike, so that a constant the compiler
// folds reads exactly as the same value computed by a running program.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// The decimal text of n written into out (no NUL); returns its length.
inline constexpr size_t kIntTextBytes = 11;  // "-2147483648"
inline size_t intToChars(int32_t n, char (&out)[kIntTextBytes]) {
  return static_cast<size_t>(std::to_chars(out, out + kIntTextBytes, n).ptr - out);
}
std::string intToText(int32_t n);
// The whole part, a point and six decimals of the single-precision fraction; NaN, Infinity.
std::string floatToText(float x);
// The leading number of the text after blanks, 0 when there is none; integers wrap at 32 bits.
int32_t textToInt(std::string_view text);
float textToFloat(std::string_view text);
// -1, 0 or 1 by unsigned bytes, a text before any longer one it begins.
int32_t compareText(std::string_view a, std::string_view b);

}  // namespace kx
