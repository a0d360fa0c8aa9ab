// Dates and times formatted in the C locale, and the current ones in that shape.
#include <gtest/gtest.h>

#include <regex>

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

}  // namespace
