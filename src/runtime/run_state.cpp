// The run in progress: its debug flag and its host, and the process-wide host provider.
#include "runtime/run_state.h"

#include "runtime/program_host.h"

namespace kx {
namespace {
bool gDebug = false;
ProgramHost* gHost = nullptr;
HostProvider gProvider;
}  // namespace

bool debugMode() {
  return gDebug;
}

ProgramHost* programHost() {
  return gHost;
}

void setHostProvider(const HostProvider& provider) {
  gProvider = provider;
}
const HostProvider& hostProvider() {
  return gProvider;
}

namespace run_state {
void set(bool debug, ProgramHost* host) {
  gDebug = debug;
  gHost = host;
}
void clear() {
  gDebug = false;
  gHost = nullptr;
}
}  // namespace run_state

}  // namespace kx
