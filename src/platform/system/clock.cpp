// The steady and virtual clock sources and the process clock.
#include "platform/system/clock.h"

#include <time.h>

#include <algorithm>

namespace kx::platform {
namespace {

// A function-local static, so the steady clock exists from the first use, even during static
// initialisation.
std::unique_ptr<ClockSource>& slot() {
  static std::unique_ptr<ClockSource> source = std::make_unique<SteadyClock>();
  return source;
}

}  // namespace

ClockSource::Time SteadyClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);  // counts from boot
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool SteadyClock::sleepUntil(Time deadline) {
  std::unique_lock lock(mutex_);
  // Loops because wait_for can return spuriously or early. A wake that came before the sleep is
  // still seen here and ends it at once.
  while (!woken_) {
    Time left = deadline - now();
    if (left <= Time::zero()) break;
    cv_.wait_for(lock, left);
  }
  bool woken = woken_;
  // Consumes the wake, so several wakes before one sleep count as one.
  woken_ = false;
  return woken;
}

void SteadyClock::wake() {
  {
    // Setting the flag under the lock keeps it from slipping between the sleeper's check and its
    // wait.
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

int64_t SteadyClock::localSeconds() {
  const time_t t = ::time(nullptr);
  tm local{};
  if (!localtime_r(&t, &local)) return static_cast<int64_t>(t);
  // Adds the zone's offset to UTC: two hours east adds 7200. If the conversion fails, plain UTC is
  // returned.
  return static_cast<int64_t>(t) + local.tm_gmtoff;
}

ClockSource::Time VirtualClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

// Never blocks: time jumps to the deadline, unless a pending wake is consumed, which leaves time
// where it was.
bool VirtualClock::sleepUntil(Time deadline) {
  std::lock_guard lock(mutex_);
  if (woken_) {
    woken_ = false;
    return true;
  }
  // A deadline already past must not turn time back: at 500 ms, a deadline of 300 ms leaves 500.
  now_ = std::max(now_, deadline);
  return false;
}

void VirtualClock::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
}

int64_t VirtualClock::localSeconds() {
  std::lock_guard lock(mutex_);
  return wallStart_ + std::chrono::duration_cast<std::chrono::seconds>(now_ - start_).count();
}

ClockSource& clock() {
  return *slot();
}

void installClock(std::unique_ptr<ClockSource> source) {
  // Destroys the previous source, so references obtained from clock() must not be kept across this
  // call.
  if (source) slot() = std::move(source);
}

void wrapClock(
    const std::function<std::unique_ptr<ClockSource>(std::unique_ptr<ClockSource>)>& make) {
  auto& s = slot();
  // The slot is empty while make runs, so make must not call clock(), and it must return a source.
  s = make(std::move(s));
}

uint32_t milliSecs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().now()).count();
  // Wraps to 0 after 4294967295 ms, about 49.7 days, so compare times by unsigned subtraction.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void sleepMs(int ms) {
  if (ms <= 0) return;
  ClockSource& c = clock();
  ClockSource::Time deadline = c.now() + std::chrono::milliseconds(ms);
  // A wake ends the sleep early, and the caller is not told.
  c.sleepUntil(deadline);
}

}  // namespace kx::platform
