// Dates and times formatted in the C locale, the current ones in that shape, and the wall clock
// they come from: the machine's local time, or UTC on a virtual clock whatever the time zone.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <regex>

#include "platform/system/clock.h"
#include "text_math/date_time.h"

namespace {

using namespace kx::text;

std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  std::mktime(&t);  // fills in the day of the week and of the year
  return t;
}

TEST(DateTime, Formats) {
  struct Case {
    std::tm when;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {at(2001, 3, 5, 9, 7, 0), "05 Mar 2001", "09:07:00"},
      {at(2001, 3, 5, 14, 5, 30), "05 Mar 2001", "14:05:30"},
      {at(1999, 12, 31, 23, 59, 59), "31 Dec 1999", "23:59:59"},
      {at(2026, 1, 1, 0, 0, 0), "01 Jan 2026", "00:00:00"},
      {at(2024, 2, 29, 12, 0, 1), "29 Feb 2024", "12:00:01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDate(c.when), c.date);
    EXPECT_EQ(formatTime(c.when), c.time);
  }
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(formatDate(at(2010, m, 15, 0, 0, 0)), std::string("15 ") + months[m - 1] + " 2010");
}

TEST(DateTime, CurrentDateAndTimeHaveTheirShapes) {
  EXPECT_TRUE(std::regex_match(currentDate(), std::regex("[0-3][0-9] [A-Z][a-z][a-z] [0-9]{4}")))
      << currentDate();
  EXPECT_TRUE(std::regex_match(currentTime(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << currentTime();
}

// Sets the time zone for the test's process and puts the former one back at the end.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(WallClock, TheMachinesClockShowsLocalTime) {
  // POSIX zone rules without daylight saving, so no time-zone database is needed.
  for (auto [tz, offset] :
       {std::pair{"JST-9", 9 * 3600}, std::pair{"EST5", -5 * 3600}, std::pair{"UTC0", 0}}) {
    TimeZone zone(tz);
    kx::platform::SteadyClock clock;
    const int64_t before = ::time(nullptr);
    const int64_t shown = clock.localSeconds();
    const int64_t after = ::time(nullptr);
    EXPECT_GE(shown - offset, before) << tz;
    EXPECT_LE(shown - offset, after) << tz;
  }
}

TEST(WallClock, AVirtualClockShowsTheSameTimeInEveryZone) {
  for (const char* tz : {"JST-9", "EST5", "UTC0"}) {
    TimeZone zone(tz);
    kx::platform::VirtualClock clock;
    EXPECT_EQ(clock.localSeconds(), kx::platform::VirtualClock::kWallStart) << tz;
    clock.sleepUntil(clock.now() + std::chrono::seconds(90));
    EXPECT_EQ(clock.localSeconds(), kx::platform::VirtualClock::kWallStart + 90) << tz;
  }
}

}  // namespace
