// The maths and string commands through the real linker and run frame: results logged by a
// module run with kxrun, the parameter errors raised without the debug flag, and the random
// state restarting at every program start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/run_module.h"

namespace {

using kxtest::lines;

// Runs test modules and compares what they log, how they end and with what status. kxrun() starts
// the runner as a separate process and gives back its exit status and error output, while the last
// test runs a module twice inside the test process with a recording debugger. The dummy SDL
// drivers are set before either kind of run, so no display or sound device is needed; the final 0
// keeps a driver already chosen in the environment.
kxtest::ProcessResult kxrun(const char* module) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return kxtest::runProcess({std::string(KX_BIN_DIR) + "/kxrun", kxtest::modulePath(module)});
}

TEST(TextMathModule, CommandsFromAModule) {
  kxtest::ProcessResult r = kxrun("text_math_commands");
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so an extra, missing or moved line fails. The date and time
  // appear only as their lengths, 11 and 8, because the texts change from run to run.
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "onLog: 3EB618B6",  // 0.35565728
                              "onLog: 3F3F74BF",  // 0.74787515
                              "onLog: 3EA254A2",  // 0.31705195
                              "onLog: 3EB618B6",  // SeedRnd 4660 starts again
                              "onLog: B33BBD2E",  // Cos 90 = -4.371139e-08
                              "onLog: 40800000",  // Sqr 16 = 4
                              "onLog: 43340000",  // ATan2(0, -1) = 180
                              "onLog: 80000000",  // Ceil -0.5 = -0
                              "onLog: ab",       "onLog: abc",
                              "onLog: cdef",     "onLog: cd",
                              "onLog: 5",        "onLog: b",
                              "onLog: MIXED 1",  "onLog: mixed 1",
                              "onLog: [x]",      "onLog: [abc  ]",
                              "onLog: [  abc]",  "onLog: A",
                              "onLog: -1",       "onLog: 5",
                              "onLog: FFFFFFFF", "onLog: 00000000000000000000000000000101",
                              "onLog: ababab",   "onLog: 11",
                              "onLog: 8",        "onEnd: Program has ended",
                          }));
}

TEST(TextMathModule, ParameterErrorsWithoutTheDebugFlag) {
  kxtest::ProcessResult left = kxrun("text_math_left_error");
  EXPECT_EQ(left.status, 1);
  // The line logged before the error is kept, and the absence of "not reached" shows that the
  // module stopped at the failing call.
  EXPECT_EQ(lines(left.err),
            (std::vector<std::string>{"onLog: before", "onError: parameter must be positive"}));
  kxtest::ProcessResult mid = kxrun("text_math_mid_error");
  EXPECT_EQ(mid.status, 1);
  // Mid fails while the argument of the log call is being evaluated, so not even a first onLog
  // line appears.
  EXPECT_EQ(lines(mid.err),
            (std::vector<std::string>{"onError: parameter must be greater than 0"}));
}

TEST(TextMathModule, EveryRunStartsFromTheStartSeed) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Both runs share one process, so a generator state left over from the first would show in the
  // second. The module ends one step after seeding with 4660, so without a restart the second run
  // would begin with 3F3F74BF.
  for (int run = 0; run < 2; ++run) {
    kxtest::RecordingDebugger debugger;
    kxtest::runModule(kxtest::modulePath("text_math_commands"), debugger);
    std::vector<std::string> events = debugger.events();
    // front() on an empty vector is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "onLog: 3EB618B6") << "run " << run;
  }
}

}  // namespace
