// The font, text and console commands through the real linker and run frame: font handles
// outside the set, and a run of the commands that logs what they give.
#include <gtest/gtest.h>

#include <sstream>

#include "support/run_module.h"

namespace {

std::vector<std::string> reports(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("on", 0) == 0) out.push_back(line);
  return out;
}

kxtest::ProcessResult run(int number, bool debug) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<std::string> argv = {std::string(KX_BIN_DIR) + "/kxrun"};
  if (debug) argv.push_back("--debug");
  argv.push_back(std::string(KX_MODULE_DIR) + "/text_commands_" + std::to_string(number) + ".kxm");
  return kxtest::runProcess(argv);
}

// SetFont of a handle outside the font set is an error in debug mode only; FreeFont of one
// (0, a font freed already) leaves everything alone in every run.
TEST(TextModules, BadFontHandlesStopSetFontInDebugModeOnly) {
  const std::vector<std::string> wentOn = {"onLog: before", "onLog: went on", "onLog: 12",
                                           "onEnd: Program has ended"};
  const std::vector<std::string> stopped = {"onLog: before", "onError: Font does not exist"};
  struct Case {
    int number;  // 1 SetFont forged, 2 FreeFont 0 and twice, 3 SetFont freed, 4 SetFont buffer
    bool debug;
    int status;
    const std::vector<std::string>& reports;
  } cases[] = {{1, false, 0, wentOn}, {1, true, 1, stopped}, {2, false, 0, wentOn},
               {2, true, 0, wentOn},  {3, false, 0, wentOn}, {3, true, 1, stopped},
               {4, false, 0, wentOn}, {4, true, 1, stopped}};
  for (const Case& c : cases) {
    kxtest::ProcessResult r = run(c.number, c.debug);
    EXPECT_EQ(r.status, c.status) << c.number << " " << c.debug << r.err;
    EXPECT_EQ(reports(r.err), c.reports) << c.number << " " << c.debug << r.err;
  }
}

TEST(TextModules, TheCommandsGiveTheirMeasures) {
  kxtest::ProcessResult r = run(5, false);
  EXPECT_EQ(r.status, 0) << r.err;
  // Default font 12; 24-pixel bold Arial: cell 23, "W" 20, "i" 6; FontWidth 8; a missing font
  // file 0; after FreeFont of the current font the default's 12 again.
  EXPECT_EQ(reports(r.err),
            (std::vector<std::string>{"onLog: before", "onLog: 12", "onLog: 23", "onLog: 20",
                                      "onLog: 6", "onLog: 23", "onLog: 8", "onLog: 0", "onLog: 12",
                                      "onEnd: Program has ended"}))
      << r.err;
}

}  // namespace
