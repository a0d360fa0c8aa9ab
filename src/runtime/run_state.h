// State of the run in progress, set by the run frame: the debug flag and the program's host.
#pragma once

namespace kx {

class ProgramHost;

// True while a program runs with the debug flag set: index and frame checks are on.
bool debugMode();

// The host of the run in progress; null when no program runs.
ProgramHost* programHost();

namespace run_state {
void set(bool debug, ProgramHost* host);
void clear();
}  // namespace run_state

}  // namespace kx
