// The internal string symbols of compiled code (_kxStr...): loading, storing and releasing
// string references, comparison, concatenation and conversions between text and numbers.
#include "language/string_symbols.h"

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

int32_t compareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int32_t textToInt(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && isSpace(t[i])) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  uint32_t v = 0;  // wraps on overflow
  while (i < t.size() && isDigit(t[i])) v = v * 10u + static_cast<uint32_t>(t[i++] - '0');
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
  if (digits == 0) return 0.0f;
  size_t end = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < t.size() && isDigit(t[j])) ++j, ++expDigits;
    if (expDigits) end = j;
  }
  std::string prefix(t.substr(start, end - start));
  return std::strtof(prefix.c_str(), nullptr);
}

Str strLoad(StrRef ref) {
  KxString* v = checkedString(*ref);
  return Str::of(v ? newString(*v) : newString());
}

void strRelease(Str s) {
  releaseString(s.get());
}

void strStore(StrRef ref, Str s) {
  checkedString(s);
  releaseString(ref->get());
  *ref = s;
}

int32_t strCompare(Str a, Str b) {
  int32_t r = compareText(checkedString(a)->value, checkedString(b)->value);
  releaseString(a.get());
  releaseString(b.get());
  return r;
}

Str strConcat(Str a, Str b) {
  KxString* first = checkedString(a);
  const std::string& second = checkedString(b)->value;
  checkStringSize(uint64_t{first->value.size()} + second.size());
  first->value += second;
  releaseString(b.get());
  return a;
}

int32_t strToInt(Str s) {
  return textToInt(takeString(s));
}
Str strFromInt(int32_t n) {
  return Str::of(newIntegerString(n));
}
float strToFloat(Str s) {
  return textToFloat(takeString(s));
}
Str strFromFloat(float x) {
  return Str::of(newString(floatToText(x)));
}
Str strConst(Ptr32<const char> text) {
  return Str::of(newString(text.get()));
}

void linkStringSymbols(const Register& reg) {
  reg("_kxStrLoad", KX_HANDLER(strLoad));
  reg("_kxStrRelease", KX_HANDLER(strRelease));
  reg("_kxStrStore", KX_HANDLER(strStore));
  reg("_kxStrCompare", KX_HANDLER(strCompare));
  reg("_kxStrConcat", KX_HANDLER(strConcat));
  reg("_kxStrToInt", KX_HANDLER(strToInt));
  reg("_kxStrFromInt", KX_HANDLER(strFromInt));
  reg("_kxStrToFloat", KX_HANDLER(strToFloat));
  reg("_kxStrFromFloat", KX_HANDLER(strFromFloat));
  reg("_kxStrConst", KX_HANDLER(strConst));
}

}  // namespace kx
