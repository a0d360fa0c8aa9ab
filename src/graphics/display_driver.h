// Display drivers and their modes as the commands number them (drivers and modes from 1), and
// the depth a full-screen display of depth 0 gets.
#pragma once

#include <string>
#include <vector>

#include "platform/video/display.h"

namespace kx {

using DisplayDriver = platform::DisplayInfo;
using DisplayMode = platform::DisplayInfo::Mode;

// The host's driver list, built when the host was created.
const std::vector<DisplayDriver>& displayDrivers();

// The driver at a 0-based index, or null when there is none.
const DisplayDriver* driverAt(int index);

// First mode number (from 1) of the driver with exactly that size and depth; 0 if none.
int findMode(const DisplayDriver& driver, int width, int height, int depth);

// The full-screen depth to open: a non-zero depth as asked; for 0 the depths 16, 24 and 32 are
// scored in that order, a full score keeps that depth at once, otherwise the first depth with
// the highest score wins. 0 when no depth scores.
int chooseFullScreenDepth(int depth);

}  // namespace kx
