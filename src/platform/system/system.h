// Process-wide platform state.
#pragma once

namespace kx::platform {

// Releases everything the platform library keeps between runs (called when a run's host is
// destroyed, after its window and devices are gone).
void shutdown();

}  // namespace kx::platform
