// CurrentDate and CurrentTime: the run's wall clock (local time, or UTC in virtual time)
// formatted with strftime in the C locale.
#include "text_math/date_time.h"

#include <time.h>

#include "platform/system/clock.h"

namespace kx::text {
namespace {

std::string format(const std::tm& local, const char* pattern) {
  char buf[256];
  size_t n = std::strftime(buf, sizeof buf, pattern, &local);
  return std::string(buf, n);
}

// The time comes from the run's clock (the machine's, a virtual one, or a replayed recording)
// as its wall clock shows it, so it is broken down without a time zone.
bool now(std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(platform::clock().localSeconds());
  return gmtime_r(&t, &out) != nullptr;
}

}  // namespace

std::string formatDate(const std::tm& local) {
  return format(local, "%d %b %Y");
}
std::string formatTime(const std::tm& local) {
  return format(local, "%H:%M:%S");
}

std::string currentDate() {
  std::tm local{};
  return now(local) ? formatDate(local) : std::string();
}

std::string currentTime() {
  std::tm local{};
  return now(local) ? formatTime(local) : std::string();
}

}  // namespace kx::text
