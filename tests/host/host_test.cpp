// The HostSystem on SDL's dummy video driver: pumping, pause and close, timers, processes.
#include "host/host_system.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host/timer.h"
#include "platform/system/process.h"
#include "support/run_module.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;
using kxtest::RecordingDebugger;

// Every test gets its own host, made in SetUp and destroyed in TearDown. The host is handed a
// pointer to debugger_, a fixture member, so the recorder is still alive while TearDown destroys
// the host.
class Host : public testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
  }
  void TearDown() override { HostSystem::destroy(host_); }

  RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
};

// The fixture's host is still alive here, so a second create must return null, even though it
// brings a debugger of its own.
TEST_F(Host, OnlyOneHostAtATime) {
  std::string cause;
  RecordingDebugger other;
  EXPECT_EQ(HostSystem::create(nullptr, &other, 0, cause), nullptr);
}

TEST_F(Host, DelayPumpsAtLeastEvery100Milliseconds) {
  // A 250 ms delay cut into slices of at most 100 ms needs three of them (100 + 100 + 50), so at
  // least three pumps are counted.
  uint64_t before = host_->pumpCount();
  auto start = Clock::now();
  host_->delay(250);
  auto took = Clock::now() - start;
  EXPECT_GE(host_->pumpCount() - before, 3u);
  EXPECT_GE(took, std::chrono::milliseconds(249));

  // Zero and negative delays still pump once each. The count is not read again between them, so it
  // stands at 1 after the first and at 2 after the second.
  before = host_->pumpCount();
  host_->delay(0);
  EXPECT_EQ(host_->pumpCount() - before, 1u);
  host_->delay(-50);
  EXPECT_EQ(host_->pumpCount() - before, 2u);
}

TEST_F(Host, ClosingTheWindowWhilePausedWakesThePumpQuietly) {
  host_->pause();
  ASSERT_TRUE(host_->paused());
  // The window id is read before the thread starts, so the thread touches nothing but SDL's queue,
  // which accepts pushes from other threads.
  uint32_t windowId = host_->window().id();
  std::thread closer([windowId] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = windowId;
    SDL_PushEvent(&e);
  });
  auto start = Clock::now();
  host_->pump();  // sleeps while paused, until the close arrives
  closer.join();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  // The test pumps only once, so the host can have ended only if that call was still waiting when
  // the close was pushed.
  EXPECT_TRUE(host_->ended());
  // The pause was reported; after the close nothing reaches the Debugger.
  host_->reportError("late");
  host_->reportLog("late");
  EXPECT_EQ(debugger_.events(), (std::vector<std::string>{"onStop"}));
}

// asyncPost only queues a message, and its effect shows at the next pump. The pump that takes the
// pauses sleeps, so the resume has to come from a second thread. One onStop and one onRun show
// that the repeated pause and the early resume were not reported.
TEST_F(Host, PrivateMessagesPauseAndResume) {
  HostSystem::asyncPost(kMsgResume);  // resume while running: nothing
  host_->pump();
  EXPECT_FALSE(host_->paused());
  HostSystem::asyncPost(kMsgPause);
  HostSystem::asyncPost(kMsgPause);  // pause while paused: nothing more
  std::thread resumer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HostSystem::asyncPost(kMsgResume);
  });
  host_->pump();
  resumer.join();
  host_->pump();
  EXPECT_FALSE(host_->paused());
  EXPECT_EQ(debugger_.events(), (std::vector<std::string>{"onStop", "onRun"}));
}

// The first reportEnd passes its text on and ends the host. The error and the second end that
// follow are dropped, so the recorder holds two entries for four reports.
TEST_F(Host, ReportsReachADetachedDebuggerAtMostOnce) {
  host_->reportLog("one");
  host_->reportEnd("Program has ended");
  host_->reportError("after the end");
  host_->reportEnd("again");
  EXPECT_TRUE(host_->ended());
  EXPECT_EQ(debugger_.events(),
            (std::vector<std::string>{"onLog: one", "onEnd: Program has ended"}));
}

TEST_F(Host, SixtyHertzTimerWithA40MillisecondBodyReturnsTwoOrThree) {
  Timer* t = host_->createTimer(60);
  // This first wait lines the loop up with a tick. A 60 Hz period is about 16 ms, so a 40 ms body
  // spans two and a half periods and the next wait returns 2 or 3.
  host_->waitTimer(t);
  int twoOrThree = 0;
  const int rounds = 20;
  for (int i = 0; i < rounds; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    int n = host_->waitTimer(t);
    if (n == 2 || n == 3) ++twoOrThree;
  }
  // A sleep may overrun on a busy machine, so more than half of the rounds is enough.
  EXPECT_GT(twoOrThree, rounds / 2);
  host_->freeTimer(t);
  EXPECT_FALSE(host_->isTimer(t));
  host_->freeTimer(t);  // no longer a timer: ignored
}

// A 1 Hz timer has no tick due yet, so the 0 comes from the end request and not from a count of
// ticks.
TEST_F(Host, WaitTimerReturnsZeroOnceEnded) {
  Timer* t = host_->createTimer(1);
  HostSystem::asyncEnd();
  EXPECT_EQ(host_->waitTimer(t), 0);
}

TEST_F(Host, ExecFileRunsTheProgramAndWaits) {
  std::string path = std::string(KX_TEST_BUILD_DIR) + "/exec file test.txt";
  // A file left by an earlier run would make the check below pass without the program having run.
  std::remove(path.c_str());
  // The file appears only after a pause: it is there on return only if ExecFile waited. The
  // host pumps before the program starts and after it ends.
  uint64_t before = host_->pumpCount();
  // The double quotes keep the script together as one word for sh, and the single quotes inside it
  // protect the spaces in the path.
  host_->execFile("sh -c \"sleep 0.2; touch '" + path + "'\"");
  EXPECT_TRUE(std::ifstream(path).good());
  EXPECT_EQ(host_->pumpCount() - before, 2u);
  std::remove(path.c_str());
  // A program that cannot start, and an empty line: one pump, no report, the run goes on.
  for (const char* line : {"no-such-program-anywhere --flag", ""}) {
    before = host_->pumpCount();
    host_->execFile(line);
    EXPECT_EQ(host_->pumpCount() - before, 1u) << line;
  }
  EXPECT_FALSE(host_->ended());
  EXPECT_TRUE(debugger_.events().empty());
}

TEST_F(Host, AppTitleSetsTheWindowTitle) {
  EXPECT_EQ(host_->window().title(), "Kestrix Runtime Window");
  host_->setTitle("Gorvelle");
  EXPECT_EQ(host_->window().title(), "Gorvelle");
}

TEST(CommandLine, SplitsWordsAsWindowsProgramsDo) {
  using V = std::vector<std::string>;
  // Backslashes count as escapes only in front of a quote: two before it give one backslash and
  // the quote still groups, three give one backslash and a literal quote. Inside quotes a doubled
  // quote gives one quote, and an empty pair gives an empty word. Shell characters such as the
  // semicolon are plain words.
  struct Case {
    const char* line;
    V words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"a\"b c\"d", {"ab cd"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"a\\b", {"a\\b"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\"", {""}},
      {"x ; rm -rf /", {"x", ";", "rm", "-rf", "/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::splitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace kx
