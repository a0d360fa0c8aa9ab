// The core library as the runtime sees it: its registered texts and handlers, and its stop,
// which leaves no string, object record or array store behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "language/core_library.h"
#include "language/data_statements.h"
#include "runtime/libraries.h"

namespace kx {
namespace {

// Checks the library from outside: which texts it hands to a linker callback and in what order,
// which texts share one handler, and that a stop frees everything still live. The first two tests
// go through linkCore, which records each callback, and never start the library. The last uses the
// fixture's started library, fills it with objects, arrays and strings, then stops it by hand and
// starts it again.
struct Registered {
  std::vector<std::string> texts;
  std::map<std::string, void*> handlers;
};

Registered linkCore() {
  Registered r;
  coreLibrary().link([&](const char* text, void* handler) {
    r.texts.push_back(text);
    // Keyed by text, so a repeated text would overwrite its handler here but still show up twice
    // in texts.
    r.handlers[text] = handler;
  });
  return r;
}

TEST(CoreLibrary, RegistersItsTextsInOrder) {
  const std::vector<std::string> expected = {
      "_kxStrLoad",       "_kxStrRelease",  "_kxStrStore",      "_kxStrCompare",   "_kxStrConcat",
      "_kxStrToInt",      "_kxStrFromInt",  "_kxStrToFloat",    "_kxStrFromFloat", "_kxStrConst",
      "_kxDimArray",      "_kxUndimArray",  "_kxArrayBoundsEx", "_kxObjNew",       "_kxObjDelete",
      "_kxObjDeleteEach", "_kxObjRelease",  "_kxObjStore",      "_kxObjCompare",   "_kxObjNext",
      "_kxObjPrev",       "_kxObjFirst",    "_kxObjLast",       "_kxObjInsBefore", "_kxObjInsAfter",
      "_kxObjEachFirst",  "_kxObjEachNext", "_kxObjToStr",      "_kxNullObjEx",    "_kxRestore",
      "_kxReadInt",       "_kxReadFloat",   "_kxReadStr",       "_kxAbs",          "_kxSgn",
      "_kxMod",           "_kxFAbs",        "_kxFSgn",          "_kxFMod",         "_kxFPow",
      "RuntimeStats",
  };
  Registered r = linkCore();
  EXPECT_EQ(r.texts, expected);
  // Registering again gives the same handlers.
  EXPECT_EQ(linkCore().handlers, r.handlers);
}

TEST(CoreLibrary, FirstAndNextShareAHandlerAsDoLastAndPrev) {
  Registered r = linkCore();
  // A missing text would read as null through operator[], and two nulls compare equal, so these
  // checks rely on the order test for the names being present.
  EXPECT_EQ(r.handlers["_kxObjFirst"], r.handlers["_kxObjNext"]);
  EXPECT_EQ(r.handlers["_kxObjLast"], r.handlers["_kxObjPrev"]);
  EXPECT_NE(r.handlers["_kxObjNext"], r.handlers["_kxObjPrev"]);
}

class CoreStop : public kxtest::CoreTest {};

TEST_F(CoreStop, FreesEveryStringObjectRecordAndArrayStore) {
  Type a = makeType({kFieldInt, kFieldString, kFieldObject});
  Type b = makeType({kFieldFloat});
  for (int i = 0; i < 600; ++i) {
    Obj o = objNew(a);
    // The raw address goes into the field word without a release, so the object now holds this
    // string.
    o->fields.get()[1] = Str::of(newString("field")).addr;
    objNew(b);
  }
  // Bounds 9 and 9 give 10 * 10 = 100 elements, which the loop below fills completely.
  Array strings = makeArray(kFieldString, {9, 9});
  dimArray(strings);
  for (int i = 0; i < 100; ++i) strings->data.get()[i] = Str::of(newString("element")).addr;
  Array ints = makeArray(kFieldInt, {1000});
  dimArray(ints);
  // The results are dropped, so only the stop can free these. With 600 field and 100 element
  // strings, 1400 are live.
  for (int i = 0; i < 700; ++i) newString("loose");
  EXPECT_EQ(trackedBlockCount(), 2u + 2u + 2u + 3u);  // objects, arrays, string pool blocks
  EXPECT_EQ(object_counts::active(), 1200);

  coreLibrary().destroy();
  EXPECT_EQ(trackedBlockCount(), 0u);
  EXPECT_EQ(string_pool::liveCount(), 0);
  EXPECT_EQ(object_counts::active(), 0);
  EXPECT_EQ(object_counts::unreleased(), 0);
  EXPECT_EQ(data_cursor::position(), nullptr);

  // A new run starts from nothing (the fixture stops this one again).
  std::string cause;
  ASSERT_TRUE(coreLibrary().create(cause));
  EXPECT_EQ(trackedBlockCount(), 0u);
}

}  // namespace
}  // namespace kx
