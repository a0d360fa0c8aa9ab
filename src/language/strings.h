// Runtime strings: pool-allocated records owning a byte string. Compiled code holds 32-bit
// pointers to them; a string argument belongs to the callee, a string result to the caller.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "language/number_text.h"
#include "runtime/memory_limit.h"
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

// The tag of a live record: a constant mixed with its address, so that a stray pointer or a
// released record does not pass for a string.
inline uint64_t liveStringTag(const KxString* r) {
  return 0x4b78537472696e67 ^ reinterpret_cast<uintptr_t>(r);  // "KxString"
}
[[noreturn]] void illegalStringAddress();

// s itself when it is null or a live string; raises "Illegal memory address" for a record that
// was released or is no string at all (a program releasing a string twice or using it after).
inline KxString* checkedString(Str s) {
  KxString* r = s.get();
  if (r && r->tag != liveStringTag(r)) [[unlikely]]
    illegalStringAddress();
  return r;
}
[[noreturn]] void stringTooLong();
// Raises "String too long" when a value of `bytes` would pass kMaxStringBytes, and "Out of
// memory" when it would pass the memory limit. Every operation that makes a value longer than
// its inputs asks first.
inline void checkStringSize(uint64_t bytes) {
  if (bytes > kMaxStringBytes) [[unlikely]]
    stringTooLong();
  checkMemoryRequest(bytes);
}

KxString* newString();
KxString* newString(std::string_view text);
KxString* newString(std::string&& value);  // takes the value over, copying nothing
KxString* newString(const char* text);     // up to the first NUL
KxString* newString(const KxString& other);
KxString* newIntegerString(int32_t n);  // the text intToText gives
void releaseString(KxString* s);        // nothing for null; checked as checkedString does

// Handler conveniences: take an argument's value and release it; make a result.
std::string takeString(Str s);
inline Str makeString(std::string_view text) {
  return Str::of(newString(text));
}

namespace string_pool {
void start();  // counts to 0, lists empty
void stop();   // releases every live string (front first)
int32_t liveCount();
size_t blockCount();
KxString* firstLive();                  // front of the used list, or null (tests, statistics)
KxString* nextLive(const KxString* s);  // the live string after s, or null after the last
}  // namespace string_pool

}  // namespace kx
