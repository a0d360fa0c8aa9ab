// The statistics report: the three counts and the live strings in creation order.
#include "language/stats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core_fixture.h"

namespace kx {
namespace {

class Stats : public kxtest::CoreTest {
 protected:
  static std::string report() {
    char* buf = nullptr;
    size_t len = 0;
    // The stream updates buf and len only on a flush or close, so they are read after fclose. The
    // buffer then belongs to the caller and needs free.
    std::FILE* out = open_memstream(&buf, &len);
    writeRuntimeStats(out);
    std::fclose(out);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }
  static std::string hex(const void* p) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%08x", addr32(p));
    return b;
  }
};

TEST_F(Stats, EmptyRun) {
  EXPECT_EQ(report(), "Active strings:0\nActive objects:0\nUnreleased Objects:0\n");
}

// Strings a, c and d are live, which gives 3. Of the two objects, o1 is deleted but still held by
// the variable, so 1 is active and 2 are unreleased. Although d reuses b's record, it must be
// listed last, by creation and not by address.
TEST_F(Stats, CountsAndLiveStringsInCreationOrder) {
  KxString* a = newString("a");
  KxString* b = newString("b");
  KxString* c = newString("c");
  releaseString(b);
  KxString* d = newString("d");  // reuses b's record, at the end of the used list
  Type t = makeType({kFieldInt});
  Obj o1 = objNew(t);
  objNew(t);
  Obj& var = objVar();
  objStore(ObjRef::of(&var), o1);
  objDelete(o1);
  EXPECT_EQ(report(), "Active strings:3\nActive objects:1\nUnreleased Objects:2\nstring@" + hex(a) +
                          "\nstring@" + hex(c) + "\nstring@" + hex(d) + "\n");
}

TEST_F(Stats, TheCommandWritesToStandardError) {
  newString("x");
  testing::internal::CaptureStderr();
  runtimeStats();
  std::string err = testing::internal::GetCapturedStderr();
  // Only the prefix is compared because the string's address is not known in advance.
  EXPECT_EQ(err.rfind("Active strings:1\nActive objects:0\nUnreleased Objects:0\nstring@0x", 0), 0u)
      << err;
}

}  // namespace
}  // namespace kx
