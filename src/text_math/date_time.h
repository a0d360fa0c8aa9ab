// The current date and time as text, formatted with the C library's strftime in the C locale
// (the runtime never changes the locale): "05 Mar 2001" and "14:05:30".
#pragma once

#include <ctime>
#include <string>

namespace kx::text {

std::string formatDate(const std::tm& local);  // "%d %b %Y"
std::string formatTime(const std::tm& local);  // "%H:%M:%S"

// The current local date and time; empty if the clock or the time zone cannot be read.
std::string currentDate();
std::string currentTime();

}  // namespace kx::text
