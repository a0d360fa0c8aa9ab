// Periodic timers: one service for every timer of a run. A timer's tick count is computed from
// the time that passed since it was made, so no thread ticks and a timer costs nothing between
// waits; a wait sleeps on the service's clock source until the next tick is due.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "runtime/handles.h"

namespace kx {

// Where the timer service takes its time from and how it sleeps. The steady clock serves every
// run today; a virtual clock that advances when told to can take its place (scripted runs).
class ClockSource {
 public:
  using Time = std::chrono::nanoseconds;  // since the source's own origin; never goes back

  virtual ~ClockSource() = default;
  virtual Time now() = 0;
  // Sleeps until now() reaches deadline, or until wake() is called; true when woken. A wake()
  // that comes while nobody sleeps ends the next sleep at once.
  virtual bool sleepUntil(Time deadline) = 0;
  // Callable from any thread.
  virtual void wake() = 0;
};

// The process's monotonic clock.
class SteadyClockSource final : public ClockSource {
 public:
  Time now() override;
  bool sleepUntil(Time deadline) override;
  void wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// A timer made by CreateTimer (its address in the low window is the program's handle).
class Timer {
 public:
  using Time = ClockSource::Time;

  Timer(Time start, Time period) : start_(start), period_(period) {}

  // Periods elapsed since the timer was made, at time t (wrapping at 2^32 as a 32-bit counter).
  uint32_t ticksAt(Time t) const {
    return static_cast<uint32_t>(static_cast<uint64_t>((t - start_) / period_));
  }
  // When the tick after the one current at t falls due.
  Time nextTickAt(Time t) const { return start_ + period_ * ((t - start_) / period_ + 1); }

 private:
  friend class TimerService;
  Time start_;
  Time period_;
  // Tick count when a wait last took the tick event and returned the ticks up to it: the event
  // is set while the current count differs.
  uint32_t reported_ = 0;
};

class TimerService {
 public:
  explicit TimerService(std::unique_ptr<ClockSource> clock = std::make_unique<SteadyClockSource>());
  ~TimerService();
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;

  // A timer ticking every period (at least 1 ms), in the low window.
  Timer* create(std::chrono::milliseconds period);
  // Frees a timer of this service; anything else is ignored.
  void free(Timer* timer);
  void freeAll();
  bool contains(const Timer* timer) const { return timers_.contains(timer); }
  // The live timer behind a program's handle; raises "Timer does not exist" for any other.
  Timer& checked(int32_t handle) const {
    return checkedHandle(timers_, handle, "Timer does not exist");
  }
  size_t count() const { return timers_.size(); }

  // Waits at most `limit` for the timer's tick event: set by every tick, taken by this wait
  // together with the count (so ticks that came since the last wait are taken at once).
  // Returns the ticks since the previous count returned, or -1 when the limit passed or wake()
  // ended the wait.
  int32_t waitTicks(Timer* timer, std::chrono::milliseconds limit);
  // Ends a wait in progress (or the next one) at once; callable from any thread.
  void wake() { clock_->wake(); }

  ClockSource& clock() { return *clock_; }

 private:
  std::unique_ptr<ClockSource> clock_;
  HandleSet<Timer> timers_;
};

}  // namespace kx
