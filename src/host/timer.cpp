#include "host/timer.h"

namespace kx {

Timer::Timer(std::chrono::milliseconds period)
    : thread_([this, period] { run(period.count() > 0 ? period : std::chrono::milliseconds(1)); }) {}

Timer::~Timer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Timer::run(std::chrono::milliseconds period) {
  auto next = std::chrono::steady_clock::now() + period;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (cv_.wait_until(lock, next, [this] { return stopping_; })) break;
    ticks_.fetch_add(1);
    signalled_ = true;
    next += period;
    cv_.notify_all();
  }
}

bool Timer::waitEvent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

int32_t Timer::takeTicks() {
  uint32_t now = ticks_.load();
  int32_t n = static_cast<int32_t>(now - reported_);
  reported_ = now;
  return n;
}

}  // namespace kx
