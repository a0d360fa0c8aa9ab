// The run's clock source: everything that reads or waits on time (the millisecond clock, Delay,
// timers, the display's vertical blank, the date) goes through the one process clock. It is the
// steady clock of the machine, or a virtual clock that starts at a fixed time and moves only
// while the program waits, by exactly the time waited, so runs repeat exactly and go as fast as
// the machine can.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kx::platform {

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
  // The date and time of day the program sees, as the wall clock shows it: seconds since
  // 1970-01-01 00:00 of that clock (the local time of day counted as if it were UTC), so that
  // the date reads the same wherever it is shown or replayed.
  virtual int64_t localSeconds() = 0;
  // True when the source follows the machine's own time, so that waiting on real hardware
  // (a renderer's vertical sync) keeps pace with it.
  virtual bool realTime() const = 0;
  // True when the clock moves only by the program's own waits and nothing outside the run
  // happens between them (virtual time): a long wait may then skip the pumps in which nothing
  // falls due. Never true while recording or replaying, whose tapes hold every pump.
  virtual bool waitsAreFree() const { return false; }
};

// The machine's monotonic clock; origin: the system's start.
class SteadyClock final : public ClockSource {
 public:
  Time now() override;
  bool sleepUntil(Time deadline) override;
  void wake() override;
  int64_t localSeconds() override;
  bool realTime() const override { return true; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// Virtual time: starts at `start` and advances only in sleepUntil, to the deadline at once. The
// wall clock starts at `wallStart` and moves with it; it shows UTC whatever the machine's time
// zone, so a virtual run shows the same dates on every machine.
class VirtualClock final : public ClockSource {
 public:
  static constexpr Time kStart = std::chrono::seconds(100);
  static constexpr int64_t kWallStart = 946728000;  // 2000-01-01 12:00:00 UTC

  explicit VirtualClock(Time start = kStart, int64_t wallStart = kWallStart)
      : start_(start), now_(start), wallStart_(wallStart) {}
  Time now() override;
  bool sleepUntil(Time deadline) override;
  void wake() override;
  int64_t localSeconds() override;
  bool realTime() const override { return false; }
  bool waitsAreFree() const override { return true; }

 private:
  std::mutex mutex_;
  Time start_;
  Time now_;
  int64_t wallStart_;
  bool woken_ = false;
};

// The process clock (a SteadyClock until another is installed). Install a clock only while no
// program runs.
ClockSource& clock();
void installClock(std::unique_ptr<ClockSource> source);
// Replaces the process clock by one that make builds around it (recording, replay).
void wrapClock(
    const std::function<std::unique_ptr<ClockSource>(std::unique_ptr<ClockSource>)>& make);

// Milliseconds on the process clock, wrapping at 2^32.
uint32_t milliSecs();
// Sleeps ms milliseconds on the process clock (nothing for 0 or less).
void sleepMs(int ms);

}  // namespace kx::platform
