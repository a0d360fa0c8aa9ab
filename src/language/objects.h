// Custom types and objects: object records and type descriptors as compiled code lays them out
// (32-bit words in the low window), per-type pools of 512 records, reference counting, the list
// walks and For Each, and the text form of an object.
#pragma once

#include <cstdint>

#include "language/strings.h"
#include "runtime/command_library.h"
#include "runtime/ptr32.h"

namespace kx {

// Field and element type codes shared by type descriptors and array records.
enum FieldCode : int32_t { kFieldInt = 1, kFieldFloat = 2, kFieldString = 3, kFieldObject = 4 };

struct TypeDesc;

// An object record: a header of five words, then one word per field. The two list heads inside
// a type descriptor have the same header with type 0.
struct ObjRecord {
  Ptr32<uint32_t> fields;  // address of the first field while the object exists, 0 once deleted
  Ptr32<ObjRecord> next;
  Ptr32<ObjRecord> prev;
  Ptr32<TypeDesc> type;  // 0 marks a list head
  int32_t refs;

  uint32_t* fieldWords() { return reinterpret_cast<uint32_t*>(this + 1); }
  bool isHead() const { return type.addr == 0; }
  bool live() const { return fields.addr != 0; }
};
static_assert(sizeof(ObjRecord) == 20);

// A type descriptor as the module's data holds it: the used-list head, the free-list head, the
// field count and one type code per field.
struct TypeDesc {
  ObjRecord used;
  ObjRecord free;
  int32_t fieldCount;

  int32_t* codes() { return reinterpret_cast<int32_t*>(this + 1); }
  // The field count is read as an unsigned word: a descriptor claiming a negative count asks
  // for a record of gigabytes, which allocation refuses.
  uint64_t fieldWordCount() const { return static_cast<uint32_t>(fieldCount); }
  uint64_t recordBytes() const { return 20u + 4u * fieldWordCount(); }
};
static_assert(sizeof(TypeDesc) == 44);

using Obj = Ptr32<ObjRecord>;
using Type = Ptr32<TypeDesc>;
using ObjRef = Ptr32<Obj>;  // address of an object variable

inline constexpr int kObjectsPerBlock = 512;

// Makes an empty descriptor in place (both lists empty); compiled modules emit theirs already
// in this state.
void initTypeDesc(TypeDesc& type, int32_t fieldCount, const int32_t* codes);

Obj objNew(Type type);
void objDelete(Obj obj);
void objDeleteEach(Type type);
void objRelease(Obj obj);
void objStore(ObjRef ref, Obj obj);
int32_t objCompare(Obj a, Obj b);
// The first live object after `from` (an object, or a type descriptor's used-list head): serves
// both First and Next.
Obj objNext(Obj from);
// The first live object before `from`: serves both Last and Prev.
Obj objPrev(Obj from);
void objInsBefore(Obj a, Obj b);
void objInsAfter(Obj a, Obj b);
int32_t objEachFirst(ObjRef ref, Type type);
int32_t objEachNext(ObjRef ref);
Str objToStr(Obj obj);
[[noreturn]] void nullObjEx();

namespace object_counts {
void reset();
int32_t active();      // raised by New, lowered by Delete
int32_t unreleased();  // raised by New, lowered when a record returns to its free list
}  // namespace object_counts

}  // namespace kx
