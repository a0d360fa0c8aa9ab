// The report of a failed load: one line to the Debugger's log in debug mode, nothing otherwise.
#include "host/load_failure.h"

#include <gtest/gtest.h>

#include "host/host_system.h"
#include "runtime/run_state.h"
#include "support/run_module.h"

namespace kx {
namespace {

using kxtest::RecordingDebugger;

class LoadFailure : public testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
  }
  void TearDown() override {
    run_state::clear();
    HostSystem::destroy(host_);
  }

  RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
};

TEST_F(LoadFailure, DebugModeLogsCommandFileAndReason) {
  run_state::set(true, host_);
  reportLoadFailure("LoadImage", "player.png", "no such file");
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
  run_state::clear();
  reportLoadFailure("LoadImage", "x.png", "no such file");  // must not touch a host
}

}  // namespace
}  // namespace kx
