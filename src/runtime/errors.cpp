// Runtime errors and quiet ends: reported through the program's host, then thrown as KxEx to
// the handler wrapper, which unwinds to the run frame.
#include "runtime/errors.h"

#include "runtime/program_host.h"
#include "runtime/run_state.h"

namespace kx {

void runtimeError(const char* message) {
  if (message) {
    if (ProgramHost* h = programHost()) h->reportError(message);
  }
  throw KxEx{message};
}

void quietEnd() {
  throw KxEx{nullptr};
}

void endIfEnded() {
  if (ProgramHost* h = programHost(); h && h->ended()) quietEnd();
}

}  // namespace kx
