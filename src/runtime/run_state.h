// State of the run in progress, set by the run frame: the debug flag and the HostSystem.
#pragma once

namespace kx {

class HostSystem;

// True while a program runs with the debug flag set: handle, index and frame checks are on.
bool debugMode();

// The HostSystem of the run in progress; only valid while a program runs.
HostSystem& host();
HostSystem* hostIfAny();

namespace run_state {
void set(bool debug, HostSystem* host);
void clear();
}  // namespace run_state

}  // namespace kx
