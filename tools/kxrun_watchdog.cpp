// The watched virtual clock: a clock source that passes everything to the virtual clock and
// counts the program thread's waits, and the thread that looks at the count a few times a second.
#include "kxrun_watchdog.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "kxrun_signals.h"
#include "platform/system/clock.h"
#include "runtime/run_frame.h"

namespace kxrun {
namespace {

std::atomic<uint64_t> gWaits{0};

class CountingClock final : public kx::platform::ClockSource {
 public:
  explicit CountingClock(std::unique_ptr<ClockSource> inner) : inner_(std::move(inner)) {}
  Time now() override { return inner_->now(); }
  bool sleepUntil(Time deadline) override {
    if (kx::onProgramThread()) gWaits.fetch_add(1, std::memory_order_relaxed);
    return inner_->sleepUntil(deadline);
  }
  void wake() override { inner_->wake(); }
  int64_t localSeconds() override { return inner_->localSeconds(); }
  bool realTime() const override { return inner_->realTime(); }
  bool waitsAreFree() const override { return inner_->waitsAreFree(); }

 private:
  std::unique_ptr<ClockSource> inner_;
};

}  // namespace

void Watchdog::installVirtualClock() {
  kx::platform::installClock(
      std::make_unique<CountingClock>(std::make_unique<kx::platform::VirtualClock>()));
  thread_ = std::thread([this] { watch(); });
}

void Watchdog::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::watch() {
  using Steady = std::chrono::steady_clock;
  uint64_t seen = gWaits.load();
  Steady::time_point lastWait = Steady::now();
  std::unique_lock lock(mutex_);
  while (!stopped_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
    const uint64_t waits = gWaits.load();
    // A program paused by SIGUSR1 waits for SIGUSR2, not on the clock.
    if (waits != seen || pausedBySignal()) {
      seen = waits;
      lastWait = Steady::now();
    } else if (Steady::now() - lastWait >= kQuietLimit) {
      std::fprintf(stderr,
                   "kxrun: the program has run for %lld s of real time without waiting; under "
                   "--virtual-time its clock stands still until it waits (Delay, Flip 1, a "
                   "timer, WaitKey)\n",
                   static_cast<long long>(kQuietLimit.count()));
      std::fflush(stderr);
      return;  // once a run
    }
  }
}

}  // namespace kxrun
