// The timer service over a clock source: tick counts from elapsed time, waits that sleep until
// the next tick is due.
#include "host/timer.h"

#include <algorithm>

#include "runtime/low_arena.h"

namespace kx {

// Turns clock readings into tick counts: waitTicks compares a timer's current count with the one
// last reported and, while they are equal, sleeps on the clock source until the next tick, the
// limit or a wake. TimerService owns its timers through the handle set, and its destructor frees
// those still left.
ClockSource::Time SteadyClockSource::now() {
  return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SteadyClockSource::sleepUntil(Time deadline) {
  const std::chrono::steady_clock::time_point until(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
  std::unique_lock lock(mutex_);
  // The predicate ignores spurious wakeups and lets an earlier wake() end this sleep at once.
  cv_.wait_until(lock, until, [this] { return woken_; });
  bool woken = woken_;
  woken_ = false;
  return woken;
}

void SteadyClockSource::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

TimerService::TimerService(std::unique_ptr<ClockSource> clock) : clock_(std::move(clock)) {}

TimerService::~TimerService() {
  freeAll();
}

Timer* TimerService::create(std::chrono::milliseconds period) {
  // The period is a divisor in ticksAt, so zero must not get through.
  const Timer::Time p = std::max<Timer::Time>(period, std::chrono::milliseconds(1));
  Timer* t = lowNew<Timer>(clock_->now(), p);
  try {
    timers_.add(t);
  } catch (...) {
    lowDelete(t);
    throw;
  }
  return t;
}

void TimerService::free(Timer* timer) {
  if (timers_.remove(timer)) lowDelete(timer);
}

void TimerService::freeAll() {
  for (Timer* t : timers_.objects()) lowDelete(t);
  timers_.clear();
}

int32_t TimerService::waitTicks(Timer* timer, std::chrono::milliseconds limit) {
  const Timer::Time giveUp = clock_->now() + limit;
  while (true) {
    const Timer::Time now = clock_->now();
    const uint32_t ticks = timer->ticksAt(now);
    if (ticks != timer->reported_) {
      // Unsigned subtraction survives the counter's wrap: from 4294967295 to 1 gives 2.
      const int32_t n = static_cast<int32_t>(ticks - timer->reported_);
      timer->reported_ = ticks;
      return n;
    }
    if (now >= giveUp) return -1;
    // A wake leaves reported_ alone, so the next wait still gets any ticks that came.
    if (clock_->sleepUntil(std::min(timer->nextTickAt(now), giveUp))) return -1;
  }
}

}  // namespace kx
