// Arrays: dimensioning into running products, zeroed stores, freeing string and object
// elements, and the size errors.
#include "language/arrays.h"

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace kx {
namespace {

using Ints = std::vector<int32_t>;

class Arrays : public kxtest::CoreTest {
 protected:
  static Ints sizes(Array a) { return Ints(a->sizes(), a->sizes() + a->dims); }
};

TEST_F(Arrays, DimTurnsBoundsIntoRunningProductsAndZeroesTheStore) {
  struct Case {
    Ints bounds;
    Ints sizes;
  } cases[] = {
      {{10}, {11}}, {{3, 4}, {4, 20}}, {{1, 2, 3}, {2, 6, 24}},
      {{0}, {1}},   {{-1}, {0}},       {{4, -1, 6}, {5, 0, 0}},
  };
  for (const Case& c : cases) {
    Array rec = makeArray(kFieldInt, c.bounds);
    size_t blocks = trackedBlockCount();
    dimArray(rec);
    EXPECT_EQ(sizes(rec), c.sizes);
    ASSERT_TRUE(rec->data);
    EXPECT_LT(rec->data.addr, 1u << 31);
    EXPECT_EQ(trackedBlockCount(), blocks + 1);
    for (int32_t i = 0; i < rec->elementCount(); ++i) EXPECT_EQ(rec->data.get()[i], 0u);
    undimArray(rec);
    EXPECT_FALSE(rec->data);
    EXPECT_EQ(trackedBlockCount(), blocks);
  }
}

// Compiled code stores the new bounds before every Dim, so the size words no longer tell how
// many elements the old store has: every one of them must still be released.
TEST_F(Arrays, ASecondDimOfAStringArrayReleasesEveryOldString) {
  struct Case {
    int32_t oldBound, newBound;
  } cases[] = {{4, 2}, {2, 40}, {3, 3}, {0, -1}};
  for (const Case& c : cases) {
    Array a = makeArray(kFieldString, {c.oldBound});
    dimArray(a);
    for (int32_t i = 0; i <= c.oldBound; ++i)  // one element stays null
      if (i != c.oldBound / 2) a->data.get()[i] = Str::of(newString("v")).addr;
    EXPECT_EQ(string_pool::liveCount(), c.oldBound);
    a->sizes()[0] = c.newBound;
    dimArray(a);
    EXPECT_EQ(string_pool::liveCount(), 0) << c.oldBound << " -> " << c.newBound;
    EXPECT_EQ(sizes(a), (Ints{c.newBound + 1}));
    EXPECT_EQ(trackedBlockCount(), 2u);  // the new store and the string pool block
    for (int32_t i = 0; i <= c.newBound; ++i) EXPECT_EQ(a->data.get()[i], 0u);
    undimArray(a);
  }
}

TEST_F(Arrays, UndimOfAnObjectArrayReleasesItsElements) {
  Type t = makeType({kFieldInt});
  Obj kept = objNew(t), dropped = objNew(t);
  Array a = makeArray(kFieldObject, {1, 1});
  dimArray(a);
  objStore(ObjRef::of(reinterpret_cast<Obj*>(&a->data.get()[0])), kept);
  objStore(ObjRef::of(reinterpret_cast<Obj*>(&a->data.get()[3])), dropped);
  objDelete(dropped);  // only the array holds it now
  EXPECT_EQ(kept->refs, 2);
  undimArray(a);
  EXPECT_EQ(kept->refs, 1);
  EXPECT_EQ(object_counts::unreleased(), 1);  // the deleted one went back to its free list
  EXPECT_EQ(objNext(Obj::of(&t->used)).addr, kept.addr);
  EXPECT_FALSE(objNext(kept));
}

TEST_F(Arrays, UndimOfAnArrayNeverDimensionedDoesNothing) {
  Array a = makeArray(kFieldString, {7});
  undimArray(a);
  EXPECT_FALSE(a->data);
  EXPECT_EQ(sizes(a), (Ints{7}));
  EXPECT_EQ(trackedBlockCount(), 0u);
}

TEST_F(Arrays, SizesThatCannotBeAllocatedRaiseAndLeaveTheArrayUndimensioned) {
  struct Case {
    Ints bounds;
  } cases[] = {
      {{-2}}, {{10, -5}}, {{INT32_MAX}}, {{65535, 65535}}, {{1023, 1023, 1023}},
  };
  for (const Case& c : cases) {
    Array a = makeArray(kFieldString, {4});
    dimArray(a);
    a->data.get()[0] = Str::of(newString("old")).addr;
    Array b = makeArray(kFieldInt, c.bounds);
    EXPECT_EQ(errorOf([&] { dimArray(b); }), "Array size out of range");
    EXPECT_FALSE(b->data);
    EXPECT_EQ(sizes(b), c.bounds);
    // A failed Dim of a dimensioned array still frees what it held.
    a->sizes()[0] = c.bounds[0];
    a->dims = 1;
    if (c.bounds.size() == 1) {
      EXPECT_EQ(errorOf([&] { dimArray(a); }), "Array size out of range");
      EXPECT_FALSE(a->data);
      EXPECT_EQ(string_pool::liveCount(), 0);
    } else {
      undimArray(a);
    }
  }
}

TEST_F(Arrays, BoundsFailureRaisesItsError) {
  EXPECT_EQ(errorOf([] { arrayBoundsEx(); }), "Array index out of bounds");
}

}  // namespace
}  // namespace kx
