// The parser: the program's text (its main file and every file it includes) into a syntax
// tree. It reports each mistake once, at its exact position, and goes on with the next
// statement, so a half-typed file still gives a tree.
#pragma once

#include "compiler/ast.h"
#include "compiler/diagnostics.h"
#include "compiler/source.h"

namespace kxc {

// Parses `main` and, in their places, the files it includes (loaded through `sources`).
Program parseProgram(SourceManager& sources, FileId main, Diagnostics& diags);

}  // namespace kxc
