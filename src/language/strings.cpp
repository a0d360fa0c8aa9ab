// String pool: a used list in creation order and a free list reused first-freed-first, both
// circular through head records; records come in tracked blocks of 512.
#include "language/strings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

#include "language/tracked_alloc.h"
#include "runtime/errors.h"
#include "runtime/memory_limit.h"

namespace kx {
namespace {

// Hands out string records from two circular lists and takes them back, moving a record between
// the lists instead of freeing it. takeRecord adds a block when the free list is empty, newString
// constructs the value in the record it gets, and releaseString destroys that value and puts the
// record at the back of the free list. The tag tells the two states apart, so a record must pass
// checkedString before its value is touched.
constexpr int kBlockRecords = 512;
constexpr uint64_t kLiveTag = 0x4b78537472696e67;  // "KxString"

// Mixing in the address means a tag copied to another record does not match there.
uint64_t liveTag(const KxString* r) {
  return kLiveTag ^ reinterpret_cast<uintptr_t>(r);
}

struct Pool {
  KxString used;
  KxString free;
  int32_t live = 0;
  size_t blocks = 0;

  Pool() { reset(); }
  void reset() {
    // An empty list is a head linked to itself, which lets unlink and append work without null
    // tests. Blocks are only forgotten here; the tracked allocator owns their memory.
    used.next = used.prev = &used;
    free.next = free.prev = &free;
    live = 0;
    blocks = 0;
  }
};

Pool& pool() {
  static Pool p;
  return p;
}

void unlink(KxString* r) {
  r->prev->next = r->next;
  r->next->prev = r->prev;
}

void append(KxString* head, KxString* r) {
  r->prev = head->prev;
  r->next = head;
  head->prev->next = r;
  head->prev = r;
}

KxString* takeRecord() {
  Pool& p = pool();
  if (p.free.next == &p.free) {
    auto* block = static_cast<KxString*>(trackedAlloc(sizeof(KxString) * kBlockRecords));
    // The block arrives zero-filled, so its records carry tag 0 and count as not live until taken.
    for (int i = 0; i < kBlockRecords; ++i) append(&p.free, &block[i]);
    ++p.blocks;
  }
  KxString* r = p.free.next;
  unlink(r);
  append(&p.used, r);
  ++p.live;
  r->tag = liveTag(r);
  return r;
}

}  // namespace

KxString* newString() {
  return newString(std::string_view{});
}

KxString* newString(std::string_view text) {
  checkStringSize(text.size());
  std::string value(text);  // made first: a failed allocation leaves the pool as it was
  KxString* r = takeRecord();
  new (&r->value) std::string(std::move(value));
  return r;
}

KxString* newString(const char* text) {
  return newString(std::string_view(text ? text : ""));
}

KxString* newString(const KxString& other) {
  return newString(std::string_view(other.value));
}

// Null passes through as null, so callers that dereference the result need a string that is set.
KxString* checkedString(Str s) {
  KxString* r = s.get();
  if (r && r->tag != liveTag(r)) runtimeError("Illegal memory address");
  return r;
}

void checkStringSize(uint64_t bytes) {
  if (bytes > kMaxStringBytes) runtimeError("String too long");
  checkMemoryRequest(bytes);
}

void releaseString(KxString* s) {
  if (!checkedString(Str::of(s))) return;
  Pool& p = pool();
  // With the tag cleared, a second release of the same record raises instead of linking it into
  // the free list twice.
  s->tag = 0;
  s->value.~basic_string();
  --p.live;
  unlink(s);
  append(&p.free, s);
}

std::string takeString(Str s) {
  if (!checkedString(s)) return {};
  // The text is moved out first because releasing destroys the value.
  std::string v = std::move(s->value);
  releaseString(s.get());
  return v;
}

Str makeString(std::string_view text) {
  return Str::of(newString(text));
}

std::string intToText(int32_t n) {
  // The longest result, "-2147483648", takes 11 characters; to_chars writes no NUL, so r.ptr marks
  // the end.
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

std::string floatToText(float x) {
  if (std::isnan(x)) return "NaN";
  std::string out;
  if (x < 0) {
    out += '-';
    x = -x;
  }
  if (std::isinf(x)) return out + "Infinity";
  float whole = std::trunc(x);
  // Larger whole parts do not fit int32_t, so they are written through double with no decimals.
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
  int32_t f = static_cast<int32_t>(scaled);
  std::string digits = intToText(f);
  // Pads to six decimals: 0.0625 scales to 62500, five digits, so one zero goes in front and the
  // text is "0.062500". Further decimals are cut off, not rounded.
  out.append(6 - std::min<size_t>(6, digits.size()), '0');
  out += digits;
  return out;
}

namespace string_pool {

void start() {
  pool().reset();
}

void stop() {
  Pool& p = pool();
  while (p.used.next != &p.used) releaseString(p.used.next);
  p.reset();
}

int32_t liveCount() {
  return pool().live;
}
size_t blockCount() {
  return pool().blocks;
}
KxString* firstLive() {
  Pool& p = pool();
  return p.used.next == &p.used ? nullptr : p.used.next;
}
// Follows the record's own link, so a walk that releases s must fetch the next string first.
KxString* nextLive(const KxString* s) {
  Pool& p = pool();
  return s->next == &p.used ? nullptr : s->next;
}

}  // namespace string_pool
}  // namespace kx
