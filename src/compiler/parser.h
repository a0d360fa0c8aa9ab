// The parser: the program's text (its main file and every file it includes) into a syntax
// tree. It reports each mistake once, at its exact position, and goes on with the next
// statement, so a half-typed file still gives a tree.
#pragma once

#include <functional>
#include <string_view>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"
#include "compiler/source.h"

namespace kxc {

// Whether the command of this lower-case name takes no arguments (`cls`): a statement that
// gives it something is then told that its line should end after the name.
using TakesNoArguments = std::function<bool(std::string_view key)>;

// Parses `main` and, in their places, the files it includes (loaded through `sources`).
Program parseProgram(SourceManager& sources, FileId main, Diagnostics& diags,
                     const TakesNoArguments& takesNoArguments = {});

}  // namespace kxc
