// CurrentDate and CurrentTime: the local calendar time formatted with strftime in the C
// locale.
#include "text_math/date_time.h"

#include "platform/system/clock.h"

namespace kx::text {
namespace {

std::string format(const std::tm& local, const char* pattern) {
  char buf[256];
  size_t n = std::strftime(buf, sizeof buf, pattern, &local);
  return std::string(buf, n);
}

// Only the program thread formats dates, so localtime's shared result is safe to copy. The time
// comes from the run's clock (the machine's, a virtual one, or a replayed recording).
bool now(std::tm& out) {
  std::time_t t = static_cast<std::time_t>(platform::clock().wallSeconds());
  if (t == static_cast<std::time_t>(-1)) return false;
  const std::tm* local = std::localtime(&t);
  if (!local) return false;
  out = *local;
  return true;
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
