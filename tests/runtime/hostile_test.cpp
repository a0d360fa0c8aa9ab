// A hostile program's misdeeds (memory exhaustion, oversized strings and frames, strings
// released twice, traps, a misaligned stack, a frame past the stack guard, a record broken
// before the libraries stop, a loop that never waits): each ends in a reported runtime error or
// a refusal, and kxrun exits by its own exit codes or, asked twice, by the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "support/run_module.h"

extern char** environ;

namespace {

using kxtest::modulePath;
using kxtest::RecordingDebugger;
using kxtest::runModule;
using kxtest::runProcess;
using Lines = std::vector<std::string>;

const std::string kBin = KX_BIN_DIR;

std::string hostile(const std::string& name) {
  return modulePath("rt_hostile_" + name);
}

struct Misdeed {
  const char* name;
  Lines report;  // kxrun's standard error, line by line
};

class ThroughKxrun : public testing::TestWithParam<Misdeed> {};

TEST_P(ThroughKxrun, EndsInAReportedErrorAndExitStatusOne) {
  auto r = runProcess({kBin + "/kxrun", hostile(GetParam().name)});
  EXPECT_EQ(r.status, 1) << "-1 means the process died by a signal";
  EXPECT_EQ(kxtest::lines(r.err), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, ThroughKxrun,
    testing::Values(
        // Running out of the low window, or asking for more than a run may use.
        Misdeed{"dim", {"onError: Out of memory"}}, Misdeed{"type", {"onError: Out of memory"}},
        Misdeed{"strings", {"onError: Out of memory"}},
        Misdeed{"frames", {"onError: CreateImage refused"}},
        // Strings longer than a 32-bit length can say.
        Misdeed{"repeat", {"onError: String too long"}},
        Misdeed{"double", {"onError: String too long"}},
        // Releasing a string that is not live, or using it afterwards.
        Misdeed{"release", {"onError: Illegal memory address"}},
        Misdeed{"useafter", {"onError: Illegal memory address"}},
        // Faults: a trap, a frame past the guard, an error raised on a misaligned stack.
        Misdeed{"trap", {"onError: Unknown runtime exception"}},
        Misdeed{"bigframe", {"onError: Stack overflow!"}},
        Misdeed{"misaligned", {"onError: raised on a misaligned stack"}},
        // A record broken behind the runtime's back, met when the libraries stop after the
        // program ended: the Debugger has had its one report, so kxrun names the error itself.
        Misdeed{"stopfault",
                {"onLog: survived", "onEnd: Program has ended", "kxrun: Illegal memory address"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same runs in this process: the error reaches the Debugger once, the libraries stop and
// the core library leaves no string and no block behind, and the next program runs.
class InProcess : public testing::TestWithParam<const char*> {};

TEST_P(InProcess, TheLibrariesStopCleanlyAndTheNextRunWorks) {
  RecordingDebugger d;
  kx::RunResult r = runModule(hostile(GetParam()), d);
  ASSERT_NE(r.error, nullptr);
  ASSERT_EQ(d.events().size(), 1u);
  EXPECT_EQ(d.events()[0], std::string("onError: ") + r.error);
  EXPECT_EQ(kx::string_pool::liveCount(), 0);
  EXPECT_EQ(kx::trackedBlockCount(), 0u);

  RecordingDebugger next;
  EXPECT_EQ(runModule(modulePath("rt_hello"), next).error, nullptr);
  EXPECT_EQ(next.events().back(), "onEnd: Program has ended");
}

INSTANTIATE_TEST_SUITE_P(Hostile, InProcess,
                         testing::Values("dim", "type", "repeat", "release", "useafter", "trap",
                                         "bigframe", "misaligned"));

TEST(Hostile, AFaultWhileTheLibrariesStopIsTheRunsResultAndTheNextRunWorks) {
  RecordingDebugger d;
  kx::RunResult r = runModule(hostile("stopfault"), d);
  ASSERT_NE(r.error, nullptr);
  EXPECT_STREQ(r.error, "Illegal memory address");
  EXPECT_EQ(d.events(), (Lines{"onLog: survived", "onEnd: Program has ended"}));

  RecordingDebugger next;
  EXPECT_EQ(runModule(modulePath("rt_hello"), next).error, nullptr);
  EXPECT_EQ(next.events().back(), "onEnd: Program has ended");
  EXPECT_EQ(kx::string_pool::liveCount(), 0);
  EXPECT_EQ(kx::trackedBlockCount(), 0u);
}

// kxrun running a module that never waits, its standard error read line by line.
class Spinning {
 public:
  Spinning() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string program = kBin + "/kxrun", module = hostile("busy");
    char* argv[] = {program.data(), module.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    err_ = fdopen(fds[0], "r");
  }
  ~Spinning() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_) fclose(err_);
  }

  std::string firstLine() {
    char buf[256];
    if (!err_ || !fgets(buf, sizeof buf, err_)) return {};
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void signal(int sig) { kill(pid_, sig); }
  // The wait status once the process has ended; waits at most a minute (a hang) and then kills
  // it, giving -1.
  int status() {
    for (int i = 0; i < 600; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return st;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
};

TEST(KxrunSignals, ASignalEndsAProgramThatNeverWaitsAfterAGracePeriod) {
  for (int sig : {SIGTERM, SIGINT}) {
    Spinning run;
    ASSERT_EQ(run.firstLine(), "onLog: spinning");
    auto sent = std::chrono::steady_clock::now();
    run.signal(sig);
    int st = run.status();
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), sig);
    // The first signal only asked the program to end: the process waited for it first.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(2900));
  }
}

TEST(KxrunSignals, ASecondSignalEndsTheProcessAtOnce) {
  Spinning run;
  ASSERT_EQ(run.firstLine(), "onLog: spinning");
  run.signal(SIGINT);
  run.signal(SIGINT);
  int st = run.status();
  ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
  EXPECT_EQ(WTERMSIG(st), SIGINT);
}

}  // namespace
