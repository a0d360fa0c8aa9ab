// The timer service driven by a clock that moves only when the service sleeps or the test moves
// it (as a virtual clock would): ticks counted from elapsed time, catching up, the wait limit,
// waking, and many fast timers; then the steady clock for real.
#include "host/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/low_arena.h"

namespace kx {
namespace {

using std::chrono::milliseconds;

// Time passes when the service sleeps (at once, to the deadline) or when the test says so.
class SteppedClock final : public ClockSource {
 public:
  Time now() override { return now_; }
  bool sleepUntil(Time deadline) override {
    ++sleeps;
    if (woken_) {
      woken_ = false;
      return true;
    }
    if (deadline > now_) now_ = deadline;
    return false;
  }
  void wake() override { woken_ = true; }
  void pass(Time t) { now_ += t; }

  int sleeps = 0;

 private:
  Time now_{std::chrono::seconds(1000)};
  bool woken_ = false;
};

class Timers : public testing::Test {
 protected:
  Timers() {
    auto c = std::make_unique<SteppedClock>();
    clock_ = c.get();
    service_ = std::make_unique<TimerService>(std::move(c));
  }
  SteppedClock* clock_;
  std::unique_ptr<TimerService> service_;
};

TEST_F(Timers, AWaitSleepsToTheNextTickAndALongBodyCatchesUp) {
  Timer* t = service_->create(milliseconds(1000 / 60));  // 16 ms
  auto start = clock_->now();
  EXPECT_EQ(service_->waitTicks(t, milliseconds(1000)), 1);
  EXPECT_EQ(clock_->now() - start, milliseconds(16));
  // A frame body of 40 ms: the next wait returns at once with the two ticks that passed...
  clock_->pass(milliseconds(40));
  int sleepsBefore = clock_->sleeps;
  EXPECT_EQ(service_->waitTicks(t, milliseconds(1000)), 2);
  EXPECT_EQ(clock_->sleeps, sleepsBefore);
  // ...and the one after sleeps to the tick after those (at 64 ms).
  EXPECT_EQ(service_->waitTicks(t, milliseconds(1000)), 1);
  EXPECT_EQ(clock_->now() - start, milliseconds(64));
}

TEST_F(Timers, AWaitGivesUpAtItsLimitOrWhenWoken) {
  Timer* t = service_->create(milliseconds(1000));
  auto start = clock_->now();
  EXPECT_EQ(service_->waitTicks(t, milliseconds(300)), -1);
  EXPECT_EQ(clock_->now() - start, milliseconds(300));
  service_->wake();
  EXPECT_EQ(service_->waitTicks(t, milliseconds(1000)), -1);
  EXPECT_EQ(clock_->now() - start, milliseconds(300));
  // The tick that came meanwhile is still there for the next wait.
  EXPECT_EQ(service_->waitTicks(t, milliseconds(1000)), 1);
  EXPECT_EQ(clock_->now() - start, milliseconds(1000));
}

TEST_F(Timers, PeriodsBelowAMillisecondTickEveryMillisecond) {
  Timer* t = service_->create(milliseconds(0));
  clock_->pass(milliseconds(25));
  EXPECT_EQ(service_->waitTicks(t, milliseconds(1000)), 25);
}

TEST_F(Timers, AThousandTimersAtAThousandHertzCountEveryTickWithoutAnyWork) {
  std::vector<Timer*> timers;
  for (int i = 0; i < 1000; ++i) timers.push_back(service_->create(milliseconds(1)));
  EXPECT_EQ(service_->count(), 1000u);
  clock_->pass(std::chrono::seconds(1));
  for (Timer* t : timers) ASSERT_EQ(service_->waitTicks(t, milliseconds(1000)), 1000);
  EXPECT_EQ(clock_->sleeps, 0);
}

TEST_F(Timers, FreeingReturnsTheRecordAndIgnoresStrangers) {
  size_t before = LowArena::bytesInUse();
  Timer* a = service_->create(milliseconds(10));
  Timer* b = service_->create(milliseconds(10));
  EXPECT_TRUE(service_->contains(a));
  service_->free(a);
  EXPECT_FALSE(service_->contains(a));
  service_->free(a);  // no longer a timer: ignored
  Timer stranger(ClockSource::Time{}, milliseconds(1));
  service_->free(&stranger);
  EXPECT_TRUE(service_->contains(b));
  service_->freeAll();
  EXPECT_EQ(service_->count(), 0u);
  EXPECT_EQ(LowArena::bytesInUse(), before);
}

TEST_F(Timers, OnlyALiveTimersHandlePassesTheCheck) {
  Timer* live = service_->create(milliseconds(10));
  Timer* freed = service_->create(milliseconds(10));
  const int32_t stale = handleOf(freed);
  service_->free(freed);
  EXPECT_EQ(&service_->checked(handleOf(live)), live);
  for (int32_t bad : {stale, handleOf(live) + 4, 0, -1}) {
    std::string message;
    try {
      service_->checked(bad);
    } catch (const KxEx& e) {
      message = e.message;
    }
    EXPECT_EQ(message, "Timer does not exist") << bad;
  }
}

TEST(SteadyTimers, TicksFollowTheTimeThatPassedAndAWakeFromAnotherThreadEndsAWait) {
  TimerService service;
  using Steady = std::chrono::steady_clock;
  auto made0 = Steady::now();
  Timer* t = service.create(milliseconds(5));
  auto made1 = Steady::now();
  int ticks = 0;
  Steady::time_point before, after;
  do {
    before = Steady::now();
    ticks += service.waitTicks(t, milliseconds(1000));
    after = Steady::now();
  } while (after - made1 < milliseconds(100));
  // The counts add up to the periods that passed up to the last wait, however late the waits
  // woke: none lost, none counted twice.
  EXPECT_GE(ticks, static_cast<int>((before - made1) / milliseconds(5)));
  EXPECT_LE(ticks, static_cast<int>((after - made0) / milliseconds(5)));

  Timer* slow = service.create(std::chrono::seconds(3600));
  std::thread waker([&] {
    std::this_thread::sleep_for(milliseconds(50));
    service.wake();
  });
  EXPECT_EQ(service.waitTicks(slow, std::chrono::seconds(3600)), -1);
  waker.join();
}

}  // namespace
}  // namespace kx
