// The stand-alone entry: links the module stored as resource RCDATA 1111 of the running image
// and runs it with the built-in Debugger.
#pragma once

#include "runtime/runtime.h"

namespace kx {

// The built-in Debugger: silent except for runtime errors, shown in an "Error!" box.
Debugger& standaloneDebugger();

}  // namespace kx

// The stand-alone entry; exported as "_kxWinMain@0" (an alias defined beside it).
extern "C" [[noreturn]] void kxWinMain();
