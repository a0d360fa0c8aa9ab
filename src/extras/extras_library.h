// The library of the commands beyond the core set: Rand, the pointer, the wheel, the command
// line, banks and CopyRect. It starts after every core library and registers its texts after
// the system texts, so each core text keeps its place.
#pragma once

#include "runtime/command_library.h"

namespace kx {

class BankSet;

CommandLibrary& extrasLibrary();

// The banks of the run in progress (emptied when a program starts and when it ends).
BankSet& activeBanks();

}  // namespace kx
