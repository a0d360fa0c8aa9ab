// Object pools per type: records come in tracked blocks of 512 and move between the type's used
// list (creation order unless reordered) and its free list (first freed, first reused). Both
// lists are circular through head records inside the type descriptor.
#include "language/objects.h"

#include <cstring>
#include <string>

#include "language/tracked_alloc.h"
#include "runtime/errors.h"
#include "runtime/memory_limit.h"

namespace kx {
namespace {

struct Counts {
  int32_t active = 0;
  int32_t unreleased = 0;
};
Counts gCounts;

// Depth and root of the object-to-text conversion in progress.
constexpr int kMaxTextDepth = 8;
int gTextDepth = 0;
ObjRecord* gTextRoot = nullptr;

void unlink(ObjRecord* r) {
  r->prev->next = r->next;
  r->next->prev = r->prev;
}

void linkBetween(ObjRecord* r, ObjRecord* before, ObjRecord* after) {
  r->prev = Obj::of(before);
  r->next = Obj::of(after);
  before->next = Obj::of(r);
  after->prev = Obj::of(r);
}

void append(ObjRecord* head, ObjRecord* r) {
  linkBetween(r, head->prev.get(), head);
}

void allocateBlock(TypeDesc* type) {
  const uint64_t size = type->recordBytes();
  const uint64_t bytes = sizeProduct(size, kObjectsPerBlock);
  checkMemoryRequest(bytes);
  auto* block = static_cast<uint8_t*>(trackedAlloc(bytes));
  for (int i = 0; i < kObjectsPerBlock; ++i)
    append(&type->free, reinterpret_cast<ObjRecord*>(block + size * i));
}

void appendText(std::string& out, ObjRecord* obj) {
  if (!obj || !obj->live()) {
    out += "[NULL]";
    return;
  }
  if (obj == gTextRoot) {
    out += "[ROOT]";
    return;
  }
  if (gTextDepth == kMaxTextDepth) {
    out += "....";
    return;
  }
  ++gTextDepth;
  ObjRecord* savedRoot = gTextRoot;
  if (!gTextRoot) gTextRoot = obj;
  TypeDesc* type = obj->type.get();
  const uint32_t* words = obj->fields.get();
  out += '[';
  for (int32_t i = 0; i < type->fieldCount; ++i) {
    if (i) out += ',';
    uint32_t w = words[i];
    switch (type->codes()[i]) {
      case kFieldInt:
        out += intToText(static_cast<int32_t>(w));
        break;
      case kFieldFloat: {
        float f;
        std::memcpy(&f, &w, sizeof f);
        out += floatToText(f);
        break;
      }
      case kFieldString:
        out += '"';
        if (KxString* field = checkedString(Str{w})) {
          checkStringSize(uint64_t{out.size()} + field->value.size() + 1);
          out += field->value;
        }
        out += '"';
        break;
      case kFieldObject:
        appendText(out, Obj{w}.get());
        break;
      default:
        out += "???";
        break;
    }
  }
  out += ']';
  --gTextDepth;
  gTextRoot = savedRoot;
}

// The argument of an operation that needs an object: Null raises the same error compiled code
// raises before such a call.
ObjRecord* required(Obj obj) {
  if (!obj) nullObjEx();
  return obj.get();
}

}  // namespace

void initTypeDesc(TypeDesc& type, int32_t fieldCount, const int32_t* codes) {
  for (ObjRecord* head : {&type.used, &type.free}) {
    head->fields = {};
    head->next = head->prev = Obj::of(head);
    head->type = {};
    head->refs = -1;
  }
  type.fieldCount = fieldCount;
  if (fieldCount > 0) std::memcpy(type.codes(), codes, sizeof(int32_t) * fieldCount);
}

Obj objNew(Type t) {
  TypeDesc* type = t.get();
  if (type->free.next.get() == &type->free) allocateBlock(type);
  ObjRecord* r = type->free.next.get();
  unlink(r);
  r->type = t;
  r->refs = 1;
  r->fields = Ptr32<uint32_t>::of(r->fieldWords());
  std::memset(r->fieldWords(), 0, sizeof(uint32_t) * type->fieldWordCount());
  append(&type->used, r);
  ++gCounts.active;
  ++gCounts.unreleased;
  return Obj::of(r);
}

namespace {

// The last reference gone: the record returns to its type's free list.
[[gnu::noinline]] void recycle(ObjRecord* r) {
  unlink(r);
  append(&r->type->free, r);
  --gCounts.unreleased;
}

inline void release(ObjRecord* r) {
  if (--r->refs == 0) recycle(r);
}

}  // namespace

void objRelease(Obj obj) {
  if (obj) release(obj.get());
}

void objDelete(Obj obj) {
  if (!obj || !obj->live()) return;
  ObjRecord* r = obj.get();
  TypeDesc* type = r->type.get();
  uint32_t* words = r->fieldWords();
  for (int32_t i = 0; i < type->fieldCount; ++i) {
    // Each field gives up what it holds, and is cleared so nothing can release it twice.
    if (type->codes()[i] == kFieldString) {
      releaseString(Str{words[i]}.get());
      words[i] = 0;
    } else if (type->codes()[i] == kFieldObject) {
      objRelease(Obj{words[i]});
      words[i] = 0;
    }
  }
  objRelease(obj);
  r->fields = {};
  --gCounts.active;
}

void objDeleteEach(Type t) {
  ObjRecord* head = &t->used;
  // Deleting one object releases the objects its fields hold, which can free a deleted record
  // further down the list. Holding a reference on the record the walk moves to next keeps it on
  // the used list until the walk has stepped past it.
  ObjRecord* cur = head->next.get();
  if (cur != head) ++cur->refs;
  while (cur != head) {
    ObjRecord* succ = cur->next.get();
    if (succ != head) ++succ->refs;
    if (cur->live()) objDelete(Obj::of(cur));
    objRelease(Obj::of(cur));
    cur = succ;
  }
}

void objStore(ObjRef ref, Obj obj) {
  if (obj) ++obj->refs;
  objRelease(*ref);
  *ref = obj;
}

int32_t objCompare(Obj a, Obj b) {
  uint32_t fa = a ? a->fields.addr : 0;
  uint32_t fb = b ? b->fields.addr : 0;
  return fa == fb ? 0 : 1;
}

Obj objNext(Obj from) {
  for (ObjRecord* r = required(from)->next.get(); !r->isHead(); r = r->next.get())
    if (r->live()) return Obj::of(r);
  return {};
}

Obj objPrev(Obj from) {
  for (ObjRecord* r = required(from)->prev.get(); !r->isHead(); r = r->prev.get())
    if (r->live()) return Obj::of(r);
  return {};
}

void objInsBefore(Obj a, Obj b) {
  ObjRecord* ra = required(a);
  ObjRecord* rb = required(b);
  if (ra == rb) return;
  unlink(ra);
  linkBetween(ra, rb->prev.get(), rb);
}

void objInsAfter(Obj a, Obj b) {
  ObjRecord* ra = required(a);
  ObjRecord* rb = required(b);
  if (ra == rb) return;
  unlink(ra);
  linkBetween(ra, rb, rb->next.get());
}

int32_t objEachFirst(ObjRef ref, Type type) {
  Obj found = objNext(Obj::of(&type->used));
  objStore(ref, found);
  return found ? 1 : 0;
}

int32_t objEachNext(ObjRef ref) {
  // A loop body may have set the variable to Null: the loop then has nowhere to go on from.
  ObjRecord* cur = ref->get();
  if (!cur) return 0;
  ObjRecord* r = cur->next.get();
  while (!r->isHead() && !r->live()) r = r->next.get();
  if (r->isHead()) {
    objStore(ref, {});
    return 0;
  }
  // The common step, inline: the next record is fetched while the loop body runs on this one,
  // the variable takes its reference before the previous object gives up the loop's.
  __builtin_prefetch(r->next.get());
  ++r->refs;
  *ref = Obj::of(r);
  release(cur);
  return 1;
}

Str objToStr(Obj obj) {
  std::string text;
  appendText(text, obj.get());
  return makeString(text);
}

void nullObjEx() {
  runtimeError("Object does not exist");
}

namespace object_counts {
void reset() {
  gCounts = {};
  gTextDepth = 0;
  gTextRoot = nullptr;
}
int32_t active() {
  return gCounts.active;
}
int32_t unreleased() {
  return gCounts.unreleased;
}
}  // namespace object_counts

}  // namespace kx
