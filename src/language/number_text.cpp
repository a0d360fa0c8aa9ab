// The language's number texts and text comparison (see number_text.h).
#include "language/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kx {

namespace {
bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::string intToText(int32_t n) {
  char buf[kIntTextBytes];
  return std::string(buf, intToChars(n, buf));
}

// The fraction is cut, not rounded: 2.0625 gives whole 2 and scaled 62500, hence "2.062500".
// Negative zero fails the sign test and prints as "0.000000".
std::string floatToText(float x) {
  if (std::isnan(x)) return "NaN";
  std::string out;
  if (x < 0) {
    out += '-';
    x = -x;
  }
  if (std::isinf(x)) return out + "Infinity";
  float whole = std::trunc(x);
  // From 2^31 up the value no longer fits int32_t, so the digits come from to_chars instead.
  if (whole < 2147483648.0f) {
    out += intToText(static_cast<int32_t>(whole));
  } else {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(whole),
                           std::chars_format::fixed, 0);
    out.append(buf, r.ptr);
  }
  out += '.';
  // Single precision on purpose: the digits are those of the float product.
  volatile float frac = x - std::floor(x);
  volatile float scaled = frac * 1000000.0f;
  // The largest fraction, 1 - 2^-24, scales to about 999999.94, so there are never more than six
  // digits.
  int32_t f = static_cast<int32_t>(scaled);
  std::string digits = intToText(f);
  // Restores leading zeros the integer text drops: 62500 has five digits and needs one.
  out.append(6 - std::min<size_t>(6, digits.size()), '0');
  out += digits;
  return out;
}

int32_t textToInt(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && isSpace(t[i])) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  uint32_t v = 0;  // wraps on overflow
  while (i < t.size() && isDigit(t[i])) v = v * 10u + static_cast<uint32_t>(t[i++] - '0');
  // Negating unsigned keeps the smallest integer defined: "-2147483648" gives v = 2147483648,
  // which negates to itself.
  return static_cast<int32_t>(neg ? 0u - v : v);
}

float textToFloat(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && isSpace(t[i])) ++i;
  size_t start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  // A lone sign or point is no number.
  if (digits == 0) return 0.0f;
  size_t end = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < t.size() && isDigit(t[j])) ++j, ++expDigits;
    // An exponent counts only with digits, so "2e+" reads as 2.
    if (expDigits) end = j;
  }
  // The copy supplies the NUL strtof needs and hides forms it would accept, such as hex: "0x10"
  // passes on just "0".
  std::string prefix(t.substr(start, end - start));
  return std::strtof(prefix.c_str(), nullptr);
}

int32_t compareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  // An empty view may hold a null pointer, which memcmp must not get.
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace kx
