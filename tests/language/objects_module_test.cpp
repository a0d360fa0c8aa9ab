// Modules written in C against the SDK, using types, objects, arrays and data statements, run
// through kxrun (their results are DebugLog lines) and in-process (to see what the core library
// leaves behind).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "support/run_module.h"

namespace {

using kxtest::modulePath;
using kxtest::runProcess;

using kxtest::lines;

class ObjectModules : public testing::Test {
 protected:
  // The last argument 0 keeps a driver that is already set in the environment. The child processes
  // inherit these variables.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  static kxtest::ProcessResult run(const char* module) {
    return runProcess({std::string(KX_BIN_DIR) + "/kxrun", modulePath(module)});
  }
};

// The module ends by reading past its data list, so a status of 1 and a final onError line are the
// expected outcome.
TEST_F(ObjectModules, TypesObjectsArraysAndDataFromAModule) {
  kxtest::ProcessResult r = run("objects_basic");
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> err = lines(r.err);
  // The statistics lines carry addresses: check their shape, then drop them.
  std::vector<std::string> reports;
  int stringLines = 0;
  for (const std::string& l : err) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (l.rfind("string@0x", 0) == 0)
      ++stringLines;
    else
      reports.push_back(l);
  }
  // Three strings are the copies in the names array and two are the names of enemies 2 and 3.
  // Enemy 1 gave up its name when it was deleted.
  EXPECT_EQ(stringLines, 5);
  // Enemy 1 is deleted inside For Each but stays referenced by the target field of enemy 3, which
  // is why 2 objects are active and 3 are unreleased. The grid sum is 4 * (0 + 10 + 20) + 3 * (0 +
  // 1 + 2 + 3) = 138.
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "onLog: enemy [3,-0.500000,\"gamma\",[1,1.500000,\"alpha\",[NULL]]]",
                         "onLog: enemy [1,1.500000,\"alpha\",[NULL]]",
                         "onLog: enemy [2,2.250000,\"beta\",[NULL]]",
                         "onLog: left 3",
                         "onLog: left 2",
                         "onLog: backward 2",
                         "onLog: backward 3",
                         "onLog: front [3,-0.500000,\"gamma\",[NULL]]",
                         "onLog: target is null 1",
                         "onLog: item 20",
                         "onLog: item 30",
                         "onLog: item 40",
                         "onLog: item 10",
                         "onLog: item sum 100",
                         "onLog: items left 0",
                         "onLog: names alpha,beta,gamma",
                         "onLog: grid size 0 3",
                         "onLog: grid size 1 12",
                         "onLog: grid sum 138",
                         "onLog: grid 2 3 23",
                         "onLog: mod -1",
                         "onLog: abs 12",
                         "Active strings:5",
                         "Active objects:2",
                         "Unreleased Objects:3",
                         "onLog: read 42",
                         "onLog: read 7.750000",
                         "onError: Out of data",
                     }))
      << r.err;
}

// The whole error stream is compared, so the lines logged before the failure must survive and
// nothing may follow the onError line.
TEST_F(ObjectModules, ErrorsRaisedFromAModule) {
  struct Case {
    const char* module;
    std::string err;
  } cases[] = {
      {"objects_modzero", "onLog: -1\nonError: Integer divide by zero\n"},
      {"objects_nullfield", "onLog: [5]\nonLog: [NULL]\nonError: Object does not exist\n"},
      {"objects_bounds", "onLog: 4\nonError: Array index out of bounds\n"},
  };
  for (const Case& c : cases) {
    kxtest::ProcessResult r = run(c.module);
    EXPECT_EQ(r.status, 1) << c.module;
    EXPECT_EQ(r.err, c.err) << c.module;
  }
}

// The module stops on an error while strings and objects are still live, so this checks that
// ending a run also cleans up after a failure. The run has to be in-process because the counters
// belong to the process that executed the module.
TEST_F(ObjectModules, NothingIsLeftAfterTheRun) {
  kxtest::RecordingDebugger d;
  kx::RunResult r = kxtest::runModule(modulePath("objects_basic"), d);
  ASSERT_NE(r.error, nullptr);
  EXPECT_STREQ(r.error, "Out of data");
  EXPECT_EQ(d.events().back(), "onError: Out of data");
  EXPECT_EQ(kx::trackedBlockCount(), 0u);
  EXPECT_EQ(kx::string_pool::liveCount(), 0);
}

}  // namespace
