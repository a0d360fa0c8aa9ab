// Programs run through the real linker and run frame: ends, errors, faults, debug hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "support/run_module.h"

namespace {

using kxtest::modulePath;
using kxtest::RecordingDebugger;
using kxtest::runModule;
using Events = std::vector<std::string>;

uint16_t x87ControlWord() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void setX87ControlWord(uint16_t cw) {
  asm volatile("fldcw %0" : : "m"(cw));
}

uint32_t mxcsr() {
  uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v));
  return v;
}

void setMxcsr(uint32_t v) {
  asm volatile("ldmxcsr %0" : : "m"(v));
}

TEST(Run, ProgramThatReturnsReportsOneEnd) {
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath("rt_hello"), d);
  EXPECT_EQ(r.error, nullptr);
  EXPECT_EQ(d.events(),
            (Events{"onLog: first", "onLog: second -2147483648", "onEnd: Program has ended"}));
}

TEST(Run, EndInsideANestedRoutineReportsNothing) {
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath("rt_end"), d);
  EXPECT_EQ(r.error, nullptr);
  EXPECT_FALSE(r.startFailed);
  EXPECT_EQ(d.events(), (Events{"onLog: before"}));
}

struct FaultCase {
  const char* module;
  const char* message;
};

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, BecomeRuntimeErrorsAndTheLibrariesStop) {
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath(GetParam().module), d);
  ASSERT_NE(r.error, nullptr);
  EXPECT_STREQ(r.error, GetParam().message);
  EXPECT_EQ(d.events(), (Events{std::string("onError: ") + GetParam().message}));
  // The core library stopped: no string and no tracked block is left.
  EXPECT_EQ(kx::string_pool::liveCount(), 0);
  EXPECT_EQ(kx::trackedBlockCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Run, Faults,
                         testing::Values(FaultCase{"rt_divzero", "Integer divide by zero"},
                                         FaultCase{"rt_badpointer", "Illegal memory address"},
                                         FaultCase{"rt_recurse", "Stack overflow!"},
                                         FaultCase{"rt_illegal", "Illegal instruction"}),
                         [](const auto& info) { return std::string(info.param.module); });

TEST(Run, AProgramRunsAgainAfterAFault) {
  for (int i = 0; i < 2; ++i) {
    RecordingDebugger d;
    runModule(modulePath("rt_divzero"), d);
    RecordingDebugger ok;
    EXPECT_EQ(runModule(modulePath("rt_hello"), ok).error, nullptr);
    EXPECT_EQ(ok.events().back(), "onEnd: Program has ended");
  }
}

TEST(Run, FloatDivisionByZeroGivesInfinityAndNoError) {
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath("rt_floats"), d);
  EXPECT_EQ(r.error, nullptr);
  EXPECT_EQ(d.events(), (Events{"onLog: 1.500000", "onLog: -0.250000", "onLog: -7",
                                "onLog: 25.000000", "onEnd: Program has ended"}));
}

TEST(Run, RuntimeErrorReportsTheFirst255Characters) {
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath("rt_runtimeerror"), d);
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += "0123456789";
  expected.resize(255);
  ASSERT_NE(r.error, nullptr);
  EXPECT_EQ(std::string(r.error), expected);
  EXPECT_EQ(d.events(), (Events{"onError: " + expected}));
}

TEST(Run, DebugHooksReachTheDebuggerInOrder) {
  RecordingDebugger d;
  runModule(modulePath("rt_trace"), d);
  EXPECT_EQ(d.events(), (Events{"onEnter: 1 2 3", "onStatement: 10 20", "onLeave",
                                "onEnd: Program has ended"}));
}

TEST(Run, AsyncEndStopsAWaitingProgramQuietly) {
  RecordingDebugger d;
  std::thread ender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runtimeGetRuntime()->asyncEnd();
  });
  kx::RunResult r = runModule(modulePath("rt_wait"), d);
  ender.join();
  // Ended inside its 30-second Delay: "unreachable" and the end report never come.
  EXPECT_EQ(r.error, nullptr);
  EXPECT_EQ(d.events(), (Events{"onLog: waiting"}));
  EXPECT_EQ(kx::string_pool::liveCount(), 0);
}

TEST(Run, StopPausesUntilResumedFromOutside) {
  RecordingDebugger d;
  // Resume requests keep coming until the run is over: one that arrives before Stop (or before
  // the program has a host) changes nothing, so the first after Stop is what resumes it.
  std::atomic<bool> done{false};
  std::thread resumer([&done] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      runtimeGetRuntime()->asyncRun();
    }
  });
  kx::RunResult r = runModule(modulePath("rt_stop"), d);
  done = true;
  resumer.join();
  EXPECT_EQ(r.error, nullptr);
  EXPECT_EQ(d.events(), (Events{"onLog: stopping", "onStop", "onRun", "onLog: resumed",
                                "onEnd: Program has ended"}));
}

TEST(Run, AsyncOperationsWithoutAProgramDoNothing) {
  kx::Runtime* rt = runtimeGetRuntime();
  rt->asyncStop();
  rt->asyncRun();
  rt->asyncEnd();
  RecordingDebugger d;
  EXPECT_EQ(runModule(modulePath("rt_hello"), d).error, nullptr);
  EXPECT_EQ(d.events().size(), 3u);
}

TEST(Run, TheProgramThreadRunsInSinglePrecisionWhateverTheCallerUses) {
  // The caller runs with every setting the program must not inherit: 64-bit x87 precision,
  // rounding down, the invalid-operation exception unmasked; SSE rounding toward zero, with
  // flush-to-zero, denormals-are-zero and the division exception unmasked.
  const uint16_t callerX87 = (x87ControlWord() & ~0x0f3fu) | 0x0300u | 0x0400u | 0x003eu;
  const uint32_t callerMxcsr = (mxcsr() & ~0xffc0u) | 0x6000u | 0x8000u | 0x0040u | 0x1d80u;
  const uint16_t savedX87 = x87ControlWord();
  const uint32_t savedMxcsr = mxcsr();
  setX87ControlWord(callerX87);
  setMxcsr(callerMxcsr);
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath("rt_fpu"), d);
  const uint16_t afterX87 = x87ControlWord();
  const uint32_t afterMxcsr = mxcsr();
  setX87ControlWord(savedX87);
  setMxcsr(savedMxcsr);

  EXPECT_EQ(r.error, nullptr);
  // On the program thread: 24-bit x87 precision, round to nearest, every exception masked, no
  // flushing of denormals.
  EXPECT_EQ(d.events(),
            (Events{"onLog: x87 precision 0 rounding 0 masks 63",
                    "onLog: sse rounding 0 masks 63 flush 0 daz 0", "onEnd: Program has ended"}));
  // The run took place on its own thread: the caller's settings are as it left them.
  EXPECT_EQ(afterX87, callerX87);
  EXPECT_EQ(afterMxcsr & 0xffc0u, callerMxcsr & 0xffc0u);
}

TEST(Run, TimerTicksMatchTheTimeThatPassed) {
  RecordingDebugger d;
  runModule(modulePath("rt_timer"), d);
  auto ev = d.events();
  ASSERT_EQ(ev.size(), 2u);
  int ticks = 0, ms = 0;
  ASSERT_EQ(std::sscanf(ev[0].c_str(), "onLog: ticks %d ms %d", &ticks, &ms), 2) << ev[0];
  EXPECT_GE(ticks, 6);  // every wait returned at least one tick
  EXPECT_NEAR(ticks, ms * 60 / 1000, 2);
}

TEST(Run, AThousandFastTimersCountTheTimeThatPassed) {
  RecordingDebugger d;
  kx::RunResult r = runModule(modulePath("rt_timers_many"), d);
  EXPECT_EQ(r.error, nullptr);
  auto ev = d.events();
  ASSERT_EQ(ev.size(), 3u);
  int first = 0, sinceFirst = 0, last = 0, sinceLast = 0;
  ASSERT_EQ(std::sscanf(ev[0].c_str(), "onLog: first %d ms %d", &first, &sinceFirst), 2) << ev[0];
  ASSERT_EQ(std::sscanf(ev[1].c_str(), "onLog: last %d ms %d", &last, &sinceLast), 2) << ev[1];
  // The waited-on timer counted no tick twice; the one nobody waited on lost none.
  EXPECT_GE(sinceFirst, 1000);
  EXPECT_LE(first, sinceFirst + 1);
  EXPECT_GE(last, sinceLast - 1);
  EXPECT_EQ(ev[2], "onEnd: Program has ended");
}

}  // namespace
