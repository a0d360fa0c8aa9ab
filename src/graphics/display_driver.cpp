// Display drivers and modes over the host's driver list; the device score for depth 0.
#include "graphics/display_driver.h"

#include "host/host_system.h"
#include "runtime/run_state.h"

namespace kx {

// Looks drivers and modes up in the host's list and settles a requested depth of 0 by comparing
// device scores.
const std::vector<DisplayDriver>& displayDrivers() {
  return host().displayDrivers();
}

const DisplayDriver* driverAt(int index) {
  const auto& drivers = displayDrivers();
  if (index < 0 || static_cast<size_t>(index) >= drivers.size()) return nullptr;
  return &drivers[static_cast<size_t>(index)];
}

int findMode(const DisplayDriver& driver, int width, int height, int depth) {
  for (size_t i = 0; i < driver.modes.size(); ++i) {
    const DisplayMode& m = driver.modes[i];
    // The first entry gives 1, leaving 0 free to mean no match.
    if (m.width == width && m.height == height && m.depth == depth) return static_cast<int>(i) + 1;
  }
  return 0;
}

int chooseFullScreenDepth(int depth) {
  if (depth != 0) return depth;
  int best = 0;
  int bestScore = 0;
  for (int d : {16, 24, 32}) {
    int score = platform::deviceCaps(d).score();
    if (score == 4) return d;
    // Strictly greater, so a tie keeps the earlier depth: scores 2, 3, 3 give 24.
    if (score > bestScore) {
      best = d;
      bestScore = score;
    }
  }
  // Still 0 if no score was above 0; openDisplay then opens no device.
  return best;
}

}  // namespace kx
