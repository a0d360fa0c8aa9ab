#include "runtime/errors.h"

#include "host/host_system.h"
#include "runtime/run_state.h"

namespace kx {

void runtimeError(const char* message) {
  if (message) {
    if (HostSystem* h = hostIfAny()) h->reportError(message);
  }
  throw KxEx{message};
}

void quietEnd() { throw KxEx{nullptr}; }

void endIfEnded() {
  if (HostSystem* h = hostIfAny(); h && h->ended()) quietEnd();
}

}  // namespace kx
