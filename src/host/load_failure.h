// The report of a load that failed: in debug mode the Debugger's log gets one line naming the
// command, the file and the reason, so the error that follows a 0 handle can be traced back to
// its cause. A run without the debug flag (the stand-alone game) stays silent.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// Sends `Command("file"): reason` to the Debugger's log when the run has the debug flag set;
// does nothing otherwise, or when no program runs.
void reportLoadFailure(std::string_view command, std::string_view file, std::string_view reason);

// The line reportLoadFailure sends.
std::string loadFailureLine(std::string_view command, std::string_view file,
                            std::string_view reason);

}  // namespace kx
