// kxrun --virtual-time: the virtual clock, watched. Virtual time stands still until the program
// waits, so a program that loops on the clock (or on input that is due later) without waiting
// runs for ever; the watchdog says so once on standard error after 10 s of real time without a
// wait, so that a hung test explains itself. It only reads a counter and prints: the run itself
// is the same with or without it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kxrun {

class Watchdog {
 public:
  static constexpr std::chrono::seconds kQuietLimit{10};

  Watchdog() = default;
  ~Watchdog() { stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Installs the virtual clock as the process clock, counting the waits of the calling thread
  // (the program's), and starts watching them.
  void installVirtualClock();
  // Stops watching (the program has ended); nothing is printed afterwards.
  void stop();

 private:
  void watch();

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kxrun
