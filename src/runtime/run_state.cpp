#include "runtime/run_state.h"

#include <cstdio>
#include <cstdlib>

namespace kx {
namespace {
bool gDebug = false;
HostSystem* gHost = nullptr;
}  // namespace

bool debugMode() { return gDebug; }

HostSystem& host() {
  if (!gHost) {
    std::fprintf(stderr, "kestrix: a command needs the host but no program runs\n");
    std::abort();
  }
  return *gHost;
}

HostSystem* hostIfAny() { return gHost; }

namespace run_state {
void set(bool debug, HostSystem* host) {
  gDebug = debug;
  gHost = host;
}
void clear() {
  gDebug = false;
  gHost = nullptr;
}
}  // namespace run_state

}  // namespace kx
