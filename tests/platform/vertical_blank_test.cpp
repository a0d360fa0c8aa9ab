// The display's vertical-blank wait on the refresh grid, under a clock set to any time (a
// replayed clock may claim years): the wait ends at the next boundary of the grid, computed
// without overflow however far the clock has gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/system/clock.h"
#include "platform/video/display.h"
#include "platform/video/surface.h"
#include "platform/video/window.h"

namespace kx::platform {
namespace {

// A clock that stands where the test puts it and remembers the deadline of the last sleep.
class SetClock final : public ClockSource {
 public:
  Time now() override { return now_; }
  bool sleepUntil(Time deadline) override {
    deadline_ = deadline;
    if (deadline > now_) now_ = deadline;
    return false;
  }
  void wake() override {}
  int64_t localSeconds() override { return 0; }
  bool realTime() const override { return false; }

  Time now_{std::chrono::seconds(100)};
  Time deadline_{};
};

TEST(VerticalBlank, TheWaitEndsAtTheNextBoundaryAtAnyTime) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  auto owned = std::make_unique<SetClock>();
  SetClock& clock = *owned;
  installClock(std::move(owned));
  std::string error;
  auto window = Window::create("vertical blank", false, error);
  ASSERT_TRUE(window) << error;
  const ClockSource::Time epoch = clock.now_;
  auto display = Display::open(*window, Presentation::Window, 64, 48, kFormat32, 0, error);
  ASSERT_TRUE(display) << error;
  const int64_t rate = display->refreshRate();
  ASSERT_GT(rate, 0);

  constexpr int64_t kSecond = 1'000'000'000;
  constexpr int64_t kYear = 365 * 24 * 3600 * kSecond;
  for (int64_t since : {int64_t{0}, int64_t{1}, kSecond / rate, kSecond, 10 * kYear, 200 * kYear,
                        int64_t{290} * kYear}) {
    clock.now_ = epoch + std::chrono::nanoseconds(since);
    display->waitVerticalBlank();
    // Boundary k lies at the first nanosecond at or after k / rate seconds.
    const __int128 k = static_cast<__int128>(since) * rate / kSecond + 1;
    const __int128 at = (k * kSecond + rate - 1) / rate;
    EXPECT_EQ(static_cast<__int128>((clock.deadline_ - epoch).count()), at) << since;
    EXPECT_GT(clock.deadline_, epoch + std::chrono::nanoseconds(since)) << since;
  }
  display.reset();
  window.reset();
  installClock(std::make_unique<SteadyClock>());
}

// A clock that reads earlier than the display's epoch (one put in after the display opened)
// is on the same grid, which runs on before the epoch: the wait is never longer than a period.
TEST(VerticalBlank, AClockBehindTheEpochWaitsAtMostOnePeriod) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  auto owned = std::make_unique<SetClock>();
  SetClock& clock = *owned;
  installClock(std::move(owned));
  std::string error;
  auto window = Window::create("vertical blank", false, error);
  ASSERT_TRUE(window) << error;
  const ClockSource::Time epoch = clock.now_;
  auto display = Display::open(*window, Presentation::Window, 64, 48, kFormat32, 0, error);
  ASSERT_TRUE(display) << error;
  const int64_t rate = display->refreshRate();
  ASSERT_GT(rate, 0);

  constexpr int64_t kSecond = 1'000'000'000;
  const int64_t period = (kSecond + rate - 1) / rate;
  const auto floorDiv = [](__int128 a, __int128 b) { return a / b - (a % b < 0 ? 1 : 0); };
  for (int64_t behind : {int64_t{1}, period / 2, period, kSecond, 10 * kSecond, 99 * kSecond}) {
    clock.now_ = epoch - std::chrono::nanoseconds(behind);
    const ClockSource::Time now = clock.now_;
    display->waitVerticalBlank();
    EXPECT_GT(clock.deadline_, now) << behind;
    EXPECT_LE(clock.deadline_ - now, std::chrono::nanoseconds(period)) << behind;
    // The boundary after the clock's time on the grid that runs back from the epoch.
    const __int128 k = floorDiv(static_cast<__int128>(-behind) * rate, kSecond) + 1;
    const __int128 at = -floorDiv(-k * kSecond, rate);
    EXPECT_EQ(static_cast<__int128>((clock.deadline_ - epoch).count()), at) << behind;
  }
  display.reset();
  window.reset();
  installClock(std::make_unique<SteadyClock>());
}

}  // namespace
}  // namespace kx::platform
