// execute: the program thread on the low stack, the floating-point settings, the fault
// translation and the run frame that starts the libraries, calls the entry and stops them.
#pragma once

#include <cstdint>

#include "runtime/runtime.h"

namespace kx {

RunResult executeProgram(void* instance, void (*entry)(), Debugger* debugger, uint8_t debugFlag,
                         int32_t windowFlags);

// True on the thread that runs the program, while it runs.
bool onProgramThread();

}  // namespace kx
