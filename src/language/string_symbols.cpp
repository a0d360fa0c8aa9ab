// The internal string symbols of compiled code (_kxStr...): loading, storing and releasing
// string references, comparison, concatenation and conversions between text and numbers.
#include "language/string_symbols.h"

#include <cstdlib>
#include <cstring>

namespace kx {

// The caller gets a copy of its own, so releasing it leaves the variable intact; a null variable
// loads as an empty string.
Str strLoad(StrRef ref) {
  KxString* v = checkedString(*ref);
  return Str::of(v ? newString(*v) : newString());
}

void strRelease(Str s) {
  releaseString(s.get());
}

// The variable takes over s itself, without a copy. Checking s first means a bad string raises the
// error while the old value is still in place.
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

// Appends into a's own record and hands that back as the result, so only b is released. The size
// check comes before the append, so a refused length leaves both strings unchanged.
Str strConcat(Str a, Str b) {
  KxString* first = checkedString(a);
  const std::string& second = checkedString(b)->value;
  checkStringSize(uint64_t{first->value.size()} + second.size());
  first->value += second;
  releaseString(b.get());
  return a;
}

int32_t strToInt(Str s) {
  // The temporary from takeString lives until the conversion returns, though its record is already
  // released. Null reads as empty text, giving 0.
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
