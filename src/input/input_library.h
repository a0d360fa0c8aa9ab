// The input command library: its texts, and the input driver it takes from the host's device
// factory at start and closes at stop.
#pragma once

#include "runtime/command_library.h"

namespace kx {

class InputDriver;

CommandLibrary& inputLibrary();

// The driver of the run in progress; only valid while the input library runs (the console's
// line editor and the other libraries that start after it use it this way).
InputDriver& inputDriver();
InputDriver* inputDriverIfAny();

}  // namespace kx
