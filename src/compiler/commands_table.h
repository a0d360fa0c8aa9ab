// The command table as kxcmdgen writes it at build time from the runtime's registry: plain
// constant rows, one per command, that commands.cpp turns into the CommandTable.
#pragma once

#include <cstddef>

#include "compiler/commands.h"

namespace kxc::generated {

struct ParamRow {
  const char* name;
  ValueType type;
  bool hasDefault;
  const char* defaultText;
};

struct CommandRow {
  const char* name;
  const char* descriptor;
  const char* linkName;
  ValueType result;
  size_t firstParam;  // index into kParams
  size_t paramCount;
};

extern const ParamRow kParams[];
extern const CommandRow kCommands[];
extern const size_t kCommandCount;

}  // namespace kxc::generated
