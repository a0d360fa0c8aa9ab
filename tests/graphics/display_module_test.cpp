// The display commands' errors and ends through the real linker and run frame: each case module
// is run by kxrun headless and must end with exactly the report it is built for.
#include <gtest/gtest.h>

#include <sstream>

#include "support/run_module.h"

namespace {

struct ErrorCase {
  int number;
  bool debug;
  int status;  // kxrun's exit status
  std::vector<std::string> reports;
};

std::vector<std::string> reports(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("on", 0) == 0) out.push_back(line);
  return out;
}

kxtest::ProcessResult run(int number, bool debug, const char* timeoutSeconds = nullptr) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<std::string> argv;
  if (timeoutSeconds)
    // --foreground: timeout signals kxrun alone, once (otherwise it signals its whole process
    // group as well, and kxrun takes a second signal as "end the process now").
    argv = {"/usr/bin/timeout", "--foreground", "--preserve-status", "-s", "TERM", timeoutSeconds};
  argv.push_back(std::string(KX_BIN_DIR) + "/kxrun");
  if (debug) argv.push_back("--debug");
  argv.push_back(std::string(KX_MODULE_DIR) + "/display_errors_" + std::to_string(number) + ".kxm");
  return kxtest::runProcess(argv);
}

class DisplayErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DisplayErrors, EndWithTheirReport) {
  const ErrorCase& c = GetParam();
  kxtest::ProcessResult r = run(c.number, c.debug);
  EXPECT_EQ(r.status, c.status) << r.err;
  std::vector<std::string> want = {"onLog: before"};
  want.insert(want.end(), c.reports.begin(), c.reports.end());
  EXPECT_EQ(reports(r.err), want) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    All, DisplayErrors,
    testing::Values(ErrorCase{1, true, 1, {"onError: Illegal Graphics mode"}},
                    ErrorCase{2, false, 1, {"onError: Illegal Graphics mode"}},
                    ErrorCase{3, true, 1, {"onError: Illegal graphics driver index"}},
                    ErrorCase{3, false, 1, {"onError: Illegal graphics driver index"}},
                    ErrorCase{4, true, 1, {"onError: Illegal graphics driver index"}},
                    ErrorCase{4, false, 1, {"onError: Illegal graphics driver index"}},
                    ErrorCase{5, true, 1, {"onError: Illegal graphics mode index"}},
                    ErrorCase{5, false, 1, {"onError: Illegal graphics mode index"}},
                    ErrorCase{6, true, 1, {"onError: Illegal graphics mode index"}},
                    ErrorCase{6, false, 1, {"onError: Illegal graphics mode index"}},
                    ErrorCase{7, true, 1, {"onError: Buffer does not exist"}},
                    ErrorCase{7, false, 1, {"onError: Buffer does not exist"}},
                    ErrorCase{8, false, 1, {"onError: Buffer does not exist"}},
                    ErrorCase{9, false, 1, {"onError: Unable to set graphics mode"}},
                    ErrorCase{10, true, 1, {"onError: Unable to set graphics mode"}},
                    ErrorCase{
                        11, false, 0, {"onLog: 32", "onLog: 400", "onEnd: Program has ended"}}),
    [](const auto& info) {
      return "Case" + std::to_string(info.param.number) + (info.param.debug ? "Debug" : "");
    });

// Told to end from outside (kxrun turns SIGTERM into the host's end), a program waiting in
// Flip or VWait ends quietly: no report at all, normal exit.
TEST(DisplayEnd, FlipAndVWaitEndTheProgramQuietly) {
  for (int number : {12, 13}) {
    kxtest::ProcessResult r = run(number, true, "1");
    EXPECT_EQ(r.status, 0) << number << r.err;
    EXPECT_EQ(reports(r.err), std::vector<std::string>{"onLog: before"}) << number << r.err;
  }
}

}  // namespace
