// The assembled runtime: every command library in its start order and the host that runs
// programs, put together once per process.
#pragma once

namespace kx {

// Adds every command library and installs the host; safe to call more than once.
void installKestrix();

}  // namespace kx
