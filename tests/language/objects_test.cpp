// Custom types and objects: pools, reference counts, walks, For Each, reordering and the text
// form of objects.
#include "language/objects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core_fixture.h"

namespace kx {
namespace {

using Ints = std::vector<int32_t>;

// Numbering the objects in creation order lets a test state a list order as plain integers, which
// forward and backward read back from field 0.
class Objects : public kxtest::CoreTest {
 protected:
  // n objects with field 0 = 1..n, each held only by the used list.
  std::vector<Obj> make(Type t, int n) {
    std::vector<Obj> out;
    for (int i = 1; i <= n; ++i) {
      Obj o = objNew(t);
      setInt(o, 0, i);
      out.push_back(o);
    }
    return out;
  }
};

TEST_F(Objects, NewMakesALiveRecordAtTheEndOfTheUsedList) {
  Type t = makeType({kFieldInt, kFieldFloat, kFieldString, kFieldObject});
  auto objs = make(t, 3);
  for (Obj o : objs) {
    // Records must lie below 2^31 because handles hold 32-bit addresses.
    EXPECT_LT(o.addr, 1u << 31);
    // A live record points at its own field words. objDelete clears this pointer, and that is what
    // marks a record as deleted while references keep it allocated.
    EXPECT_EQ(o->fields.get(), o->fieldWords());
    EXPECT_EQ(o->type.addr, t.addr);
    // The single reference belongs to the used list.
    EXPECT_EQ(o->refs, 1);
    // The loop starts at 1 because make has already written field 0.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(o->fields.get()[i], 0u);
  }
  EXPECT_EQ(forward(t), (Ints{1, 2, 3}));
  EXPECT_EQ(backward(t), (Ints{3, 2, 1}));
  // The two counts part ways later: active drops as soon as an object is deleted, unreleased only
  // when its record is freed.
  EXPECT_EQ(object_counts::active(), 3);
  EXPECT_EQ(object_counts::unreleased(), 3);
}

TEST_F(Objects, PoolsGrowByBlocksOf512RecordsInAddressOrder) {
  Type t = makeType({kFieldInt, kFieldInt, kFieldInt});
  // With three 4-byte fields a record takes 20 + 12 = 32 bytes, the distance expected between
  // neighbours in a block.
  const uint32_t size = 20 + 4 * 3;
  Obj first = objNew(t);
  EXPECT_EQ(trackedBlockCount(), 1u);
  // One record of the block's 512 is in use, which leaves 511.
  EXPECT_EQ(freeRecords(t).size(), 511u);
  Obj prev = first;
  for (int i = 1; i < 512; ++i) {
    Obj o = objNew(t);
    EXPECT_EQ(o.addr, prev.addr + size);
    prev = o;
  }
  EXPECT_EQ(trackedBlockCount(), 1u);
  EXPECT_TRUE(freeRecords(t).empty());
  objNew(t);  // the 513th
  EXPECT_EQ(trackedBlockCount(), 2u);
  EXPECT_EQ(freeRecords(t).size(), 511u);
  // Another type has pools of its own.
  objNew(makeType({kFieldInt}));
  EXPECT_EQ(trackedBlockCount(), 3u);
}

TEST_F(Objects, FreedRecordsAreReusedFirstFreedFirstAndComeBackZeroed) {
  Type t = makeType({kFieldInt, kFieldString});
  auto objs = make(t, 4);
  // The block has 512 - 4 = 508 records that were never used. The two freed below join the list
  // behind them, so they come back only after 508 more creations.
  std::vector<ObjRecord*> spare = freeRecords(t);
  objDelete(objs[2]);
  objDelete(objs[0]);
  auto free = freeRecords(t);
  // An assertion that stops the test is needed here, since the next lines index from the end of
  // the list.
  ASSERT_EQ(free.size(), spare.size() + 2);
  EXPECT_EQ(free[free.size() - 2], objs[2].get());
  EXPECT_EQ(free.back(), objs[0].get());
  // The front of the free list (never used records) goes first, then the freed ones in order.
  for (size_t i = 0; i < spare.size(); ++i) EXPECT_EQ(objNew(t).get(), spare[i]);
  Obj again = objNew(t);
  EXPECT_EQ(again.get(), objs[2].get());
  // This record held 3 in field 0 before it was deleted, so a 0 shows that reuse clears the old
  // contents.
  EXPECT_EQ(intField(again, 0), 0);
  EXPECT_EQ(again->refs, 1);
  EXPECT_EQ(objNew(t).get(), objs[0].get());
}

TEST_F(Objects, ReferenceCountsAcrossStoreDeleteAndRelease) {
  Type t = makeType({kFieldInt});
  Obj a = objNew(t);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), a);
  EXPECT_EQ(var.addr, a.addr);
  // One reference is the used list's and one is the variable's.
  EXPECT_EQ(a->refs, 2);

  // Deleting gives up the list's reference only. The variable still holds the record, so it
  // remains linked with a count of 1 but has no fields.
  objDelete(a);
  EXPECT_EQ(a->fields.addr, 0u);
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(usedRecords(t), std::vector<ObjRecord*>{a.get()});  // still on the used list
  EXPECT_EQ(object_counts::active(), 0);
  EXPECT_EQ(object_counts::unreleased(), 1);
  // Skipped by every walk.
  EXPECT_FALSE(objNext(Obj::of(&t->used)));
  EXPECT_FALSE(objPrev(Obj::of(&t->used)));
  Obj& each = objVar();
  EXPECT_EQ(objEachFirst(ObjRef::of(&each), t), 0);

  objStore(ObjRef::of(&var), Obj{});  // the variable lets go: the record is freed
  EXPECT_EQ(var.addr, 0u);
  EXPECT_TRUE(usedRecords(t).empty());
  EXPECT_EQ(freeRecords(t).back(), a.get());
  EXPECT_EQ(object_counts::unreleased(), 0);
}

TEST_F(Objects, StoringTheObjectAVariableHoldsKeepsIt) {
  Type t = makeType({kFieldInt});
  Obj a = objNew(t);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), a);
  objDelete(a);  // only the variable holds it now
  // The count is 1 at this point. Releasing the old value before retaining the new one would bring
  // it to 0 and free the record that is being stored.
  objStore(ObjRef::of(&var), a);
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(usedRecords(t), std::vector<ObjRecord*>{a.get()});
  objRelease(var);
  EXPECT_TRUE(usedRecords(t).empty());
}

// A second delete must not take another reference: the count is already down to the variable's 1,
// and dropping it would free a record that is still in use.
TEST_F(Objects, DeleteOfNullOrOfADeletedObjectChangesNothing) {
  Type t = makeType({kFieldInt});
  Obj a = objNew(t);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), a);
  objDelete(a);
  objDelete(a);
  objDelete(Obj{});
  objRelease(Obj{});
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(object_counts::active(), 0);
  EXPECT_EQ(object_counts::unreleased(), 1);
}

TEST_F(Objects, DeleteReleasesStringAndObjectFields) {
  Type node = makeType({kFieldString, kFieldObject});
  Obj a = objNew(node);
  Obj child = objNew(node);
  // setWord writes the raw address, so the field takes over the new string without any counting.
  // The object reference below goes through objStore, which does raise the count.
  setWord(a, 0, Str::of(newString("name")).addr);
  objStore(fieldRef(a, 1), child);
  EXPECT_EQ(child->refs, 2);
  EXPECT_EQ(string_pool::liveCount(), 1);

  // The child's count falls from 2 to 1, so its record stays on the used list next to its parent.
  objDelete(child);  // deleted, but the field still refers to it
  EXPECT_EQ(usedRecords(node).size(), 2u);
  objDelete(a);  // gives up the string and the deleted child: both records are freed
  EXPECT_EQ(string_pool::liveCount(), 0);
  EXPECT_TRUE(usedRecords(node).empty());
  EXPECT_EQ(object_counts::unreleased(), 0);
}

// The count of 2 comes from the used list and the object's own field. Deleting releases the field
// while the object itself is being deleted, and the record must still be freed exactly once:
// unreleased has to end at 0, not below.
TEST_F(Objects, DeleteOfAnObjectThatRefersToItself) {
  Type node = makeType({kFieldObject});
  Obj a = objNew(node);
  objStore(fieldRef(a, 0), a);
  EXPECT_EQ(a->refs, 2);
  objDelete(a);
  EXPECT_TRUE(usedRecords(node).empty());
  EXPECT_EQ(object_counts::active(), 0);
  EXPECT_EQ(object_counts::unreleased(), 0);
}

// The loop variable holds its own reference, so deleting the current object lowers its count from
// 2 to 1 and leaves its list links usable. objEachNext can therefore step from object 2 to object
// 3, and object 2 is freed when the variable lets go of it.
TEST_F(Objects, ForEachWhoseBodyDeletesTheCurrentObjectVisitsEveryOtherOnce) {
  Type t = makeType({kFieldInt});
  make(t, 6);
  Obj& var = objVar();
  Ints visited;
  for (int32_t more = objEachFirst(ObjRef::of(&var), t); more;
       more = objEachNext(ObjRef::of(&var))) {
    visited.push_back(intField(var, 0));
    EXPECT_EQ(var->refs, 2);  // the list and the loop variable
    if (intField(var, 0) % 2 == 0) objDelete(var);
  }
  EXPECT_EQ(visited, (Ints{1, 2, 3, 4, 5, 6}));
  // Running off the end stores null, so the variable keeps no object alive after the loop.
  EXPECT_EQ(var.addr, 0u);
  EXPECT_EQ(forward(t), (Ints{1, 3, 5}));
  // The deleted ones were freed as the variable moved on.
  EXPECT_EQ(usedRecords(t).size(), 3u);
  EXPECT_EQ(object_counts::unreleased(), 3);
}

TEST_F(Objects, ForEachSkipsObjectsTheBodyDeletesAhead) {
  Type t = makeType({kFieldInt});
  auto objs = make(t, 5);
  Obj& var = objVar();
  Ints visited;
  for (int32_t more = objEachFirst(ObjRef::of(&var), t); more;
       more = objEachNext(ObjRef::of(&var))) {
    visited.push_back(intField(var, 0));
    if (intField(var, 0) == 2) {
      // Nothing but the list holds objects 3 and 4, so both are freed at once. The next step must
      // take its successor from object 2 after the body has run; one fetched earlier would be a
      // freed record.
      objDelete(objs[2]);
      objDelete(objs[3]);
    }
  }
  EXPECT_EQ(visited, (Ints{1, 2, 5}));
}

TEST_F(Objects, ForEachEndsWhenTheBodySetsTheVariableToNull) {
  Type t = makeType({kFieldInt});
  make(t, 3);
  Obj& var = objVar();
  ASSERT_EQ(objEachFirst(ObjRef::of(&var), t), 1);
  // The walk keeps its position in the variable alone, so a null there leaves nothing to continue
  // from and ends the loop without an error.
  objStore(ObjRef::of(&var), Obj{});
  EXPECT_EQ(objEachNext(ObjRef::of(&var)), 0);
  EXPECT_EQ(var.addr, 0u);
}

// An empty walk still assigns the variable, so an object of another type left there from earlier
// is released.
TEST_F(Objects, ForEachOverAnEmptyTypeStoresNull) {
  Type t = makeType({kFieldInt});
  Type other = makeType({kFieldInt});
  Obj held = objNew(other);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), held);
  EXPECT_EQ(objEachFirst(ObjRef::of(&var), t), 0);
  EXPECT_EQ(var.addr, 0u);
  EXPECT_EQ(held->refs, 1);  // the variable's previous object was released
}

TEST_F(Objects, CompareTreatsNullAndDeletedObjectsAsEqual) {
  Type t = makeType({kFieldInt});
  Obj a = objNew(t), b = objNew(t), d1 = objNew(t), d2 = objNew(t);
  Obj& v1 = objVar();
  Obj& v2 = objVar();
  // The variables keep both deleted records allocated, so the handles d1 and d2 still refer to
  // something that can be compared.
  objStore(ObjRef::of(&v1), d1);
  objStore(ObjRef::of(&v2), d2);
  objDelete(d1);
  objDelete(d2);
  // The result is 0 for equal and 1 for different. Two distinct deleted records compare equal
  // because each counts as null.
  struct Case {
    Obj x, y;
    int32_t expected;
  } cases[] = {
      {Obj{}, Obj{}, 0}, {d1, Obj{}, 0}, {Obj{}, d1, 0}, {d1, d2, 0},
      {a, a, 0},         {a, b, 1},      {a, Obj{}, 1},  {d1, a, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(objCompare(c.x, c.y), c.expected) << c.x.addr << " " << c.y.addr;
}

TEST_F(Objects, WalksReturnNullWhenEveryObjectIsDeleted) {
  Type t = makeType({kFieldInt});
  auto objs = make(t, 3);
  Obj& var = objVar();
  // The reference keeps one deleted record on the used list. The walks must recognise it as
  // deleted, since the list is not empty.
  objStore(ObjRef::of(&var), objs[1]);
  for (Obj o : objs) objDelete(o);
  EXPECT_FALSE(objNext(Obj::of(&t->used)));
  EXPECT_FALSE(objPrev(Obj::of(&t->used)));
  EXPECT_EQ(usedRecords(t).size(), 1u);
}

// Two situations are mixed here: objs[1] stays linked because the variable holds it, whereas
// objs[2] is freed and unlinked. Walking from objs[0] to objs[3] therefore steps over one deleted
// record.
TEST_F(Objects, NextAndPrevStepOverDeletedObjects) {
  Type t = makeType({kFieldInt});
  auto objs = make(t, 4);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), objs[1]);
  objDelete(objs[1]);
  objDelete(objs[2]);
  EXPECT_EQ(objNext(objs[0]).addr, objs[3].addr);
  EXPECT_EQ(objPrev(objs[3]).addr, objs[0].addr);
  EXPECT_EQ(objNext(objs[1]).addr, objs[3].addr);  // from a deleted but referenced record
  EXPECT_FALSE(objNext(objs[3]));
  EXPECT_FALSE(objPrev(objs[0]));
}

// The rows with the same object twice or with neighbours are the delicate ones, because unlinking
// a changes the links of b. Moving 2 before 3 must leave 1, 2, 3, 4 as it was, while moving 3
// before 2 gives 1, 3, 2, 4.
TEST_F(Objects, InsBeforeAndInsAfterReorderTheList) {
  struct Case {
    const char* name;
    bool before;
    int a, b;  // 1-based object numbers
    Ints order;
  } cases[] = {
      {"before first", true, 4, 1, {4, 1, 2, 3}},
      {"before itself", true, 2, 2, {1, 2, 3, 4}},
      {"before its successor", true, 2, 3, {1, 2, 3, 4}},
      {"before its predecessor", true, 3, 2, {1, 3, 2, 4}},
      {"after last", false, 1, 4, {2, 3, 4, 1}},
      {"after itself", false, 3, 3, {1, 2, 3, 4}},
      {"after its predecessor", false, 3, 2, {1, 2, 3, 4}},
      {"after its successor", false, 2, 3, {1, 3, 2, 4}},
  };
  for (const Case& c : cases) {
    // A new type per row gives each case a fresh list in the order 1 to 4.
    Type t = makeType({kFieldInt});
    auto objs = make(t, 4);
    Obj a = objs[c.a - 1], b = objs[c.b - 1];
    if (c.before)
      objInsBefore(a, b);
    else
      objInsAfter(a, b);
    EXPECT_EQ(forward(t), c.order) << c.name;
    // Reading the list backward as well catches a move that repairs only one direction of the
    // links.
    Ints reversed(c.order.rbegin(), c.order.rend());
    EXPECT_EQ(backward(t), reversed) << c.name;
  }
}

TEST_F(Objects, OperationsOnNullRaiseObjectDoesNotExist) {
  Type t = makeType({kFieldInt});
  Obj a = objNew(t);
  EXPECT_EQ(errorOf([] { nullObjEx(); }), "Object does not exist");
  EXPECT_EQ(errorOf([] { objNext(Obj{}); }), "Object does not exist");
  EXPECT_EQ(errorOf([] { objPrev(Obj{}); }), "Object does not exist");
  EXPECT_EQ(errorOf([&] { objInsBefore(a, Obj{}); }), "Object does not exist");
  EXPECT_EQ(errorOf([&] { objInsAfter(Obj{}, a); }), "Object does not exist");
  // Field 0 was never set, so the one object reads as 0. Its presence shows that the failed
  // inserts did not unlink it first.
  EXPECT_EQ(forward(t), (Ints{0}));
}

TEST_F(Objects, DeleteEachDeletesEveryLiveObjectAndKeepsReferencedOnes) {
  Type t = makeType({kFieldInt, kFieldString});
  auto objs = make(t, 5);
  for (Obj o : objs) setWord(o, 1, Str::of(newString("s")).addr);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), objs[3]);
  objDeleteEach(t);
  EXPECT_FALSE(objNext(Obj::of(&t->used)));
  // The variable's reference keeps the record of objs[3], but its string is released like the
  // others, so no string stays live.
  EXPECT_EQ(usedRecords(t), std::vector<ObjRecord*>{objs[3].get()});
  EXPECT_EQ(string_pool::liveCount(), 0);
  EXPECT_EQ(object_counts::active(), 0);
  EXPECT_EQ(object_counts::unreleased(), 1);
  Type empty = makeType({kFieldInt});
  objDeleteEach(empty);
  EXPECT_TRUE(usedRecords(empty).empty());
}

// Deleting an object can free the deleted object after it on the list (its last reference was
// a field of the first): the walk must still reach the objects beyond.
TEST_F(Objects, DeleteEachReachesPastARecordFreedByTheDeleteBeforeIt) {
  Type t = makeType({kFieldInt, kFieldObject});
  auto objs = make(t, 4);
  // This gives objs[1] a count of 2, and deleting it below leaves the 1 that belongs to the field.
  objStore(fieldRef(objs[0], 1), objs[1]);
  objDelete(objs[1]);  // now held only by objs[0]'s field
  // Deleting objs[0] releases its field and thereby frees objs[1], the next record on the list. A
  // successor saved before that delete would point to a freed record, and objects 3 and 4 might
  // never be reached.
  objDeleteEach(t);
  EXPECT_TRUE(usedRecords(t).empty());
  EXPECT_EQ(object_counts::active(), 0);
  EXPECT_EQ(object_counts::unreleased(), 0);
  // All records are back on the free list, and the single block holds 512.
  EXPECT_EQ(freeRecords(t).size(), 512u);
}

class ObjectText : public Objects {
 protected:
  // A chain of n objects of a type with one object field, each referring to the next.
  Obj chain(Type t, int n) {
    Obj& head = objVar();
    for (int i = 0; i < n; ++i) {
      Obj o = objNew(t);
      // The link is a raw write, so it adds no reference and the counts stay at the list's 1. The
      // object made last becomes the head.
      setWord(o, 0, head.addr);
      head = o;
    }
    return head;
  }
};

TEST_F(ObjectText, FieldsInDeclarationOrder) {
  Type t = makeType({kFieldInt, kFieldFloat, kFieldObject});
  Obj o = objNew(t);
  setInt(o, 0, 5);
  float f = 1.5f;
  // Field words are untyped 32-bit storage, so the float's bits are copied in without a
  // conversion.
  std::memcpy(&o->fields.get()[1], &f, 4);
  EXPECT_EQ(text(objToStr(o)), "[5,1.500000,[NULL]]");
  // No string may stay live, neither the result consumed by text nor a temporary made while
  // building it.
  EXPECT_EQ(string_pool::liveCount(), 0);
}

TEST_F(ObjectText, StringsAreQuotedUnescaped) {
  Type t = makeType({kFieldString, kFieldString, kFieldInt});
  Obj o = objNew(t);
  setWord(o, 0, Str::of(newString("a,\"b\"")).addr);
  // The value is built by subtraction because the literal 2147483648 does not fit in an int.
  setInt(o, 2, -2147483647 - 1);
  // Field 1 is still null here and prints as an empty pair of quotes, the same as the real empty
  // string stored next.
  EXPECT_EQ(text(objToStr(o)), "[\"a,\"b\"\",\"\",-2147483648]");
  setWord(o, 1, Str::of(newString("")).addr);
  EXPECT_EQ(text(objToStr(o)), "[\"a,\"b\"\",\"\",-2147483648]");
}

TEST_F(ObjectText, NullDeletedUnknownCodesAndEmptyTypes) {
  Type t = makeType({kFieldInt, 7});
  Obj o = objNew(t);
  Obj gone = objNew(t);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), gone);
  objDelete(gone);
  EXPECT_EQ(text(objToStr(Obj{})), "[NULL]");
  EXPECT_EQ(text(objToStr(gone)), "[NULL]");
  EXPECT_EQ(text(objToStr(o)), "[0,???]");
  EXPECT_EQ(text(objToStr(objNew(makeType({})))), "[]");
}

// The root is the object the conversion started from. Converting a prints b inside it, and b's
// reference back to a becomes [ROOT]; starting from b swaps the roles.
TEST_F(ObjectText, ReferencesBackToTheRootShowRoot) {
  Type t = makeType({kFieldObject, kFieldInt});
  Obj a = objNew(t), b = objNew(t);
  setInt(a, 1, 1);
  setInt(b, 1, 2);
  setWord(a, 0, a.addr);
  EXPECT_EQ(text(objToStr(a)), "[[ROOT],1]");
  setWord(a, 0, b.addr);
  setWord(b, 0, a.addr);
  EXPECT_EQ(text(objToStr(a)), "[[[ROOT],2],1]");
  EXPECT_EQ(text(objToStr(b)), "[[[ROOT],1],2]");
  // The root is per conversion: a later conversion starts afresh.
  setWord(b, 0, 0);
  EXPECT_EQ(text(objToStr(b)), "[[NULL],2]");
}

// Eight objects may be open at once. With 8 the innermost field is null and still prints as
// [NULL], the ninth pair of brackets; with 9 the last object is replaced by dots.
TEST_F(ObjectText, NestingDeeperThanEightShowsDots) {
  Type t = makeType({kFieldObject});
  EXPECT_EQ(text(objToStr(chain(t, 8))), "[[[[[[[[[NULL]]]]]]]]]");
  EXPECT_EQ(text(objToStr(chain(t, 9))), "[[[[[[[[....]]]]]]]]");
  EXPECT_EQ(text(objToStr(chain(t, 20))), "[[[[[[[[....]]]]]]]]");
}

// The root is a, but the loop runs between b and c and never comes back to it. The root check
// cannot end this conversion, so the depth limit has to.
TEST_F(ObjectText, ACycleAwayFromTheRootEndsInDots) {
  Type t = makeType({kFieldObject});
  Obj a = objNew(t), b = objNew(t), c = objNew(t);
  setWord(a, 0, b.addr);
  setWord(b, 0, c.addr);
  setWord(c, 0, b.addr);
  EXPECT_EQ(text(objToStr(a)), "[[[[[[[[....]]]]]]]]");
  // The state is restored after each conversion.
  setWord(c, 0, 0);
  // Three objects and the null make four pairs of brackets. A depth left over from the cut-off
  // conversion would show dots here instead.
  EXPECT_EQ(text(objToStr(a)), "[[[[NULL]]]]");
}

}  // namespace
}  // namespace kx
