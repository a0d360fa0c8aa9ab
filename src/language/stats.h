// RuntimeStats: the live-string and object counts and the live strings, on standard error.
#pragma once

#include <cstdio>

namespace kx {

// Writes the report to `out`, flushing after every line.
void writeRuntimeStats(std::FILE* out);
// The command: the report on the standard error stream.
void runtimeStats();

}  // namespace kx
