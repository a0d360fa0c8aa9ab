// The report of a load that failed, through the Debugger's log in debug mode.
#include "host/load_failure.h"

#include "host/host_system.h"
#include "runtime/run_state.h"

namespace kx {

std::string loadFailureLine(std::string_view command, std::string_view file,
                            std::string_view reason) {
  std::string line;
  line.reserve(command.size() + file.size() + reason.size() + 6);
  line.append(command).append("(\"").append(file).append("\"): ").append(reason);
  return line;
}

void reportLoadFailure(std::string_view command, std::string_view file, std::string_view reason) {
  if (!debugMode()) return;
  HostSystem* h = hostIfAny();
  if (!h) return;
  h->reportLog(loadFailureLine(command, file, reason).c_str());
}

}  // namespace kx
