// A periodic tick source: a thread of its own counts periods and signals an auto-reset event.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kx {

class Timer {
 public:
  // period: time between ticks; a period of 0 or less ticks every millisecond.
  explicit Timer(std::chrono::milliseconds period);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Waits up to timeout for the event; true if it came (and resets it).
  bool waitEvent(std::chrono::milliseconds timeout);
  // Ticks since the previous call that returned a count.
  int32_t takeTicks();
  uint32_t ticks() const { return ticks_.load(); }

 private:
  void run(std::chrono::milliseconds period);

  std::atomic<uint32_t> ticks_{0};
  uint32_t reported_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kx
