// RuntimeStats: writes the live-string and object counts and every live string to standard
// error.
#include "language/stats.h"

#include "language/objects.h"
#include "language/strings.h"

namespace kx {

void writeRuntimeStats(std::FILE* out) {
  std::fprintf(out, "Active strings:%d\n", string_pool::liveCount());
  std::fflush(out);
  std::fprintf(out, "Active objects:%d\n", object_counts::active());
  std::fflush(out);
  std::fprintf(out, "Unreleased Objects:%d\n", object_counts::unreleased());
  std::fflush(out);
  for (KxString* s = string_pool::firstLive(); s; s = string_pool::nextLive(s)) {
    std::fprintf(out, "string@0x%08x\n", addr32(s));
    std::fflush(out);
  }
}

void runtimeStats() {
  writeRuntimeStats(stderr);
}

}  // namespace kx
