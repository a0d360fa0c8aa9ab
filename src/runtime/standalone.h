// The stand-alone entry: links the module stored as resource RCDATA 1111 of the running image
// and runs it with the built-in Debugger.
#pragma once

#include "runtime/linker.h"
#include "runtime/runtime.h"

namespace kx {

// The built-in Debugger: silent except for runtime errors, shown in an "Error!" box.
Debugger& standaloneDebugger();

// Called with the runtime's symbol table before the program is linked: an executable with an
// entry of its own can put handlers of its own in place of commands the program calls.
using SymbolAdjuster = void (*)(RuntimeSymbols& symbols);

// The stand-alone run: links the module stored as resource RCDATA 1111, runs it with the
// built-in Debugger, debug mode off and the given window flags (kWindow... of runtime.h), and
// ends the process (see kxWinMain).
[[noreturn]] void runStandalone(SymbolAdjuster adjust, int32_t windowFlags = 0);

}  // namespace kx

// The stand-alone entry, runStandalone with the symbols as registered; exported as
// "_kxWinMain@0" (an alias defined beside it).
extern "C" [[noreturn]] void kxWinMain();
