// The report of a failed load: one line to the Debugger's log in debug mode, nothing otherwise.
#include "host/load_failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/host_system.h"
#include "runtime/run_state.h"
#include "support/run_module.h"

namespace kx {
namespace {

using kxtest::RecordingDebugger;

// Each test sets the run state itself, because the debug flag given there is what the tests vary;
// the fixture only supplies a host wired to a recording debugger.
class LoadFailure : public testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
  }
  void TearDown() override {
    // The run state was given host_, so it is cleared before that host is destroyed.
    run_state::clear();
    HostSystem::destroy(host_);
  }

  // The host gets this object's address; TearDown destroys the host before the fixture's members
  // go, so the pointer stays good for the host's whole life.
  RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
};

TEST_F(LoadFailure, DebugModeLogsCommandFileAndReason) {
  run_state::set(true, host_);
  reportLoadFailure("LoadImage", "player.png", "no such file");
  // Comparing the whole event list also proves that nothing else was sent, either by creating the
  // host or as a second line.
  EXPECT_EQ(debugger_.events(),
            (std::vector<std::string>{"onLog: LoadImage(\"player.png\"): no such file"}));
}

TEST_F(LoadFailure, WithoutDebugNothingIsSent) {
  run_state::set(false, host_);
  reportLoadFailure("LoadImage", "player.png", "no such file");
  EXPECT_TRUE(debugger_.events().empty());
}

TEST(LoadFailureLine, NamesTheFileAsGiven) {
  EXPECT_EQ(loadFailureLine("ReadFile", "", "no such file"), "ReadFile(\"\"): no such file");
  EXPECT_EQ(loadFailureLine("LoadFont", "a b/c.ttf", "not a font file"),
            "LoadFont(\"a b/c.ttf\"): not a font file");
}

TEST(LoadFailureLine, NoProgramRunningIsSilent) {
  // Drops any state an earlier test in this process left, so the call below really runs without a
  // program.
  run_state::clear();
  reportLoadFailure("LoadImage", "x.png", "no such file");  // must not touch a host
}

// A run of a module whose loads all fail: in debug mode each says, in the log, what failed
// and why; without debug mode the run is silent.
TEST(LoadFailureRun, DebugModeNamesEachFailedLoad) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kx_loads_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "notes.png") << "plain text, not an image";
  // The order is that of the module's calls. "done 0" carries the sum of their results, so a
  // single nonzero handle would normally change the line.
  const std::vector<std::string> expected = {
      "onLog: LoadImage(\"missing.png\"): no such file",
      "onLog: LoadImage(\"notes.png\"): not an image file",
      "onLog: LoadAnimImage(\"missing.bmp\"): no such file",
      "onLog: LoadBuffer(\"folder\"): a folder, not a file",
      "onLog: LoadFont(\"missing.ttf\"): no such file",
      "onLog: ReadFile(\"missing.txt\"): no such file",
      "onLog: OpenFile(\"folder\"): a folder, not a file",
      "onLog: WriteFile(\"nofolder/out.txt\"): no such file",
      "onLog: ReadDir(\"nofolder\"): no such folder",
      "onLog: done 0",
      "onEnd: Program has ended",
  };
  kxtest::ProcessResult debug = kxtest::runKxrun("load_failures", true, dir.string());
  EXPECT_EQ(debug.status, 0) << debug.err;
  EXPECT_EQ(kxtest::reports(debug.err), expected) << debug.err;
  // The same folder serves again, since the failed WriteFile left nothing in it.
  kxtest::ProcessResult plain = kxtest::runKxrun("load_failures", false, dir.string());
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(kxtest::reports(plain.err),
            (std::vector<std::string>{"onLog: done 0", "onEnd: Program has ended"}))
      << plain.err;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kx
