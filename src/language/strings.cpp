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

constexpr int kBlockRecords = 512;

struct Pool {
  KxString used;
  KxString free;
  int32_t live = 0;
  size_t blocks = 0;

  constexpr Pool() : used{&used, &used, 0, {}}, free{&free, &free, 0, {}} {}
  void reset() {
    used.next = used.prev = &used;
    free.next = free.prev = &free;
    live = 0;
    blocks = 0;
  }
};

// Made before any code runs, so that using it needs no check of a first use.
constinit Pool thePool;

Pool& pool() {
  return thePool;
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

// Takes the free list's first record onto the used list. The value is constructed by the
// caller; if that fails, giveBack undoes this exactly.
KxString* takeRecord() {
  Pool& p = pool();
  if (p.free.next == &p.free) {
    auto* block = static_cast<KxString*>(trackedAlloc(sizeof(KxString) * kBlockRecords));
    for (int i = 0; i < kBlockRecords; ++i) append(&p.free, &block[i]);
    ++p.blocks;
  }
  KxString* r = p.free.next;
  unlink(r);
  append(&p.used, r);
  ++p.live;
  r->tag = liveStringTag(r);
  return r;
}

void giveBack(KxString* r) {
  Pool& p = pool();
  r->tag = 0;
  --p.live;
  unlink(r);
  r->next = p.free.next;  // back at the front, where the next allocation takes it from
  r->prev = &p.free;
  p.free.next->prev = r;
  p.free.next = r;
}

// Constructs the value in a record of its own; when the value's allocation fails the record goes
// back where it was taken from, uncounted.
template <class Value>
KxString* constructString(Value&& value) {
  KxString* r = takeRecord();
  try {
    new (&r->value) std::string(std::forward<Value>(value));
  } catch (...) {
    giveBack(r);
    throw;
  }
  return r;
}

}  // namespace

void stringTooLong() {
  runtimeError("String too long");
}

KxString* newString() {
  return newString(std::string_view{});
}

KxString* newString(std::string_view text) {
  checkStringSize(text.size());
  return constructString(text);
}

KxString* newString(std::string&& value) {
  checkStringSize(value.size());
  KxString* r = takeRecord();
  new (&r->value) std::string(std::move(value));  // a move allocates nothing
  return r;
}

KxString* newIntegerString(int32_t n) {
  // The digits fill a buffer as long as the longest value std::string holds in itself, which
  // is then copied whole: a copy of a fixed length is made in place, without a call.
  char text[15] = {};
  static_assert(sizeof text >= kIntTextBytes);
  const auto length = static_cast<size_t>(std::to_chars(text, text + sizeof text, n).ptr - text);
  KxString* r = constructString(std::string_view(text, sizeof text));
  r->value.resize(length);
  return r;
}

KxString* newString(const char* text) {
  return newString(std::string_view(text ? text : ""));
}

KxString* newString(const KxString& other) {
  return newString(std::string_view(other.value));
}

void illegalStringAddress() {
  runtimeError("Illegal memory address");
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
