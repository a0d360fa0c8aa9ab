// Runtime strings: pool-allocated records owning a byte string. Compiled code holds 32-bit
// pointers to them; a string argument belongs to the callee, a string result to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/ptr32.h"

namespace kx {

struct KxString {
  KxString* next;
  KxString* prev;
  uint64_t tag;  // marks a live record (mixed with its address); 0 once released
  std::string value;
};

using Str = Ptr32<KxString>;  // a string as a handler parameter or result

// The longest string value: its length must fit the 32-bit integer Len returns.
inline constexpr uint64_t kMaxStringBytes = 2147483647;

// s itself when it is null or a live string; raises "Illegal memory address" for a record that
// was released or is no string at all (a program releasing a string twice or using it after).
KxString* checkedString(Str s);
// Raises "String too long" when a value of `bytes` would pass kMaxStringBytes, and "Out of
// memory" when it would pass the memory limit. Every operation that makes a value longer than
// its inputs asks first.
void checkStringSize(uint64_t bytes);

KxString* newString();
KxString* newString(std::string_view text);
KxString* newString(const char* text);  // up to the first NUL
KxString* newString(const KxString& other);
void releaseString(KxString* s);  // nothing for null; checked as checkedString does

// Handler conveniences: take an argument's value and release it; make a result.
std::string takeString(Str s);
Str makeString(std::string_view text);

std::string intToText(int32_t n);
std::string floatToText(float x);

namespace string_pool {
void start();  // counts to 0, lists empty
void stop();   // releases every live string (front first)
int32_t liveCount();
size_t blockCount();
KxString* firstLive();                  // front of the used list, or null (tests, statistics)
KxString* nextLive(const KxString* s);  // the live string after s, or null after the last
}  // namespace string_pool

}  // namespace kx
