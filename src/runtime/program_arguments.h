// The arguments a program was given after its own name (for kxrun, those after the module's
// name), set by the host before the run and read by CommandLine.
#pragma once

#include <string>
#include <vector>

namespace kx {

void setProgramArguments(std::vector<std::string> args);
const std::vector<std::string>& programArguments();
// The arguments joined by single spaces; empty when there are none.
std::string programCommandLine();

}  // namespace kx
