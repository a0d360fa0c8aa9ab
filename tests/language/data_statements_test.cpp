// Data statements: the three reads of every entry type, and the errors that leave the cursor
// where it was.
#include "language/data_statements.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core_fixture.h"

namespace kx {
namespace {

// The value word of an entry: a number's bits, or a text to be placed in the low window.
struct DataValue {
  // Used only when text is null.
  uint32_t bits = 0;
  const char* text = nullptr;
};
DataValue i(int32_t v) {
  return {static_cast<uint32_t>(v), nullptr};
}
// Copies the bit pattern instead of converting, so 2.7f stays 2.7f in the entry and is not cut to
// 2.
DataValue f(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return {b, nullptr};
}
// An empty text is still a non-null pointer, so list() places it as a text and not as a number.
DataValue t(const char* s) {
  return {0, s};
}

class DataStatements : public kxtest::CoreTest {
 protected:
  // A list in the low window; texts are copied there too.
  DataList list(std::initializer_list<std::pair<int32_t, DataValue>> entries) {
    // The fixture owns this memory and frees it in TearDown, so a list stays valid for the whole
    // test.
    auto* out = static_cast<DataEntry*>(lowData(sizeof(DataEntry) * entries.size()));
    size_t i = 0;
    for (auto& [type, v] : entries) {
      out[i].type = type;
      if (v.text) {
        size_t n = std::strlen(v.text) + 1;
        char* t = static_cast<char*>(lowData(n));
        std::memcpy(t, v.text, n);
        // The entry's value word holds a text as a 32-bit address, which is why the copy must lie
        // in the low window.
        out[i].value = addr32(t);
      } else {
        out[i].value = v.bits;
      }
      ++i;
    }
    return DataList::of(out);
  }
};

TEST_F(DataStatements, EveryEntryTypeReadsAsEveryKind) {
  struct Case {
    const char* name;
    int32_t type;
    DataValue value;
    // Floats are cut towards zero, so -2.7 gives -2. A text is read up to the first character that
    // does not fit: " -1.5e1x" gives -1 as an integer, stopping at the point, but -15 as a float,
    // stopping at the x.
    int32_t asInt;
    float asFloat;
    // Null means the text is not compared.
    const char* asStr;
  } cases[] = {
      {"integer", kDataInt, i(12), 12, 12.0f, "12"},
      {"negative integer", kDataInt, i(-2147483647 - 1), -2147483647 - 1, -2147483648.0f,
       "-2147483648"},
      {"float", kDataFloat, f(2.7f), 2, 2.7f, "2.700000"},
      {"negative float", kDataFloat, f(-2.7f), -2, -2.7f, "-2.700000"},
      {"huge float", kDataFloat, f(1e10f), -2147483647 - 1, 1e10f, nullptr},
      {"text of an integer", kDataText, t("12"), 12, 12.0f, "12"},
      {"text of a float", kDataText, t(" -1.5e1x"), -1, -15.0f, " -1.5e1x"},
      {"plain text", kDataText, t("abc"), 0, 0.0f, "abc"},
      {"empty text", kDataText, t(""), 0, 0.0f, ""},
  };
  for (const Case& c : cases) {
    // Each read moves on by one entry, so the same value is listed three times, once per kind of
    // read, and the fourth read meets the end entry.
    dataRestore(list({{c.type, c.value}, {c.type, c.value}, {c.type, c.value}, {kDataEnd, i(0)}}));
    EXPECT_EQ(dataReadInt(), c.asInt) << c.name;
    EXPECT_EQ(dataReadFloat(), c.asFloat) << c.name;
    Str s = dataReadStr();
    if (c.asStr)
      EXPECT_EQ(text(s), c.asStr) << c.name;
    else
      releaseString(s.get());
    // The string must be given back even when its text is not compared, or the live count after
    // the loop would not be 0.
    EXPECT_EQ(errorOf([] { dataReadInt(); }), "Out of data") << c.name;
  }
  EXPECT_EQ(string_pool::liveCount(), 0);
}

TEST_F(DataStatements, ReadsMoveThroughTheListInOrder) {
  DataList l = list({{kDataInt, i(1)},
                     {kDataText, t("two")},
                     {kDataFloat, f(3.5f)},
                     {kDataInt, i(4)},
                     {kDataEnd, i(0)}});
  dataRestore(l);
  EXPECT_EQ(dataReadInt(), 1);
  EXPECT_EQ(text(dataReadStr()), "two");
  EXPECT_EQ(dataReadFloat(), 3.5f);
  EXPECT_EQ(text(dataReadStr()), "4");
  // Four reads leave the cursor on the end entry, not past it.
  EXPECT_EQ(data_cursor::position(), l.get() + 4);
  // Restore goes back to any entry.
  dataRestore(DataList::of(l.get() + 2));
  // Entry 2 is the float 3.5, read as an integer this time.
  EXPECT_EQ(dataReadInt(), 3);
}

TEST_F(DataStatements, ErrorsLeaveTheCursorWhereItWas) {
  struct Case {
    int32_t type;
    const char* message;
  } cases[] = {
      {kDataEnd, "Out of data"}, {3, "Bad data type"}, {4, "Bad data type"},
      {-1, "Bad data type"},     {6, "Bad data type"},
  };
  for (const Case& c : cases) {
    // A valid 2 follows the failing entry, so a cursor that wrongly moved on would make the next
    // read succeed instead of raising.
    DataList l = list({{kDataInt, i(1)}, {c.type, i(99)}, {kDataInt, i(2)}, {kDataEnd, i(0)}});
    dataRestore(l);
    EXPECT_EQ(dataReadInt(), 1);
    // The second round shows that a failed read of one kind does not change what later reads of
    // the other kinds report.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(errorOf([] { dataReadInt(); }), c.message);
      EXPECT_EQ(errorOf([] { dataReadFloat(); }), c.message);
      EXPECT_EQ(errorOf([] { dataReadStr(); }), c.message);
      EXPECT_EQ(data_cursor::position(), l.get() + 1);
    }
  }
  // A failed string read must not leave a new string behind.
  EXPECT_EQ(string_pool::liveCount(), 0);
}

// Relies on the fixture's fresh start, with no dataRestore call before the read.
TEST_F(DataStatements, ReadingBeforeAnyRestoreIsOutOfData) {
  EXPECT_EQ(errorOf([] { dataReadStr(); }), "Out of data");
  EXPECT_EQ(string_pool::liveCount(), 0);
}

}  // namespace
}  // namespace kx
