// The internal string symbols that compiled code calls (_kxStr...).
#pragma once

#include "language/strings.h"
#include "runtime/command_library.h"

namespace kx {

using StrRef = Ptr32<Str>;  // address of a string variable

Str strLoad(StrRef ref);
void strRelease(Str s);
void strStore(StrRef ref, Str s);
int32_t strCompare(Str a, Str b);
Str strConcat(Str a, Str b);
int32_t strToInt(Str s);
Str strFromInt(int32_t n);
float strToFloat(Str s);
Str strFromFloat(float x);
Str strConst(Ptr32<const char> text);

void linkStringSymbols(const Register& reg);

}  // namespace kx
