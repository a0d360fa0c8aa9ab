// The back end: an analysed program into one C translation unit against the module SDK
// (kx.h and the generated command prototypes), with #line directives that name the program's
// own files and lines, for gcc -mx32 and the module writer.
#pragma once

#include <string>

#include "compiler/ast.h"
#include "compiler/source.h"
#include "compiler/symbols.h"

namespace kxc {

struct CodegenOptions {
  bool debug = false;  // emit the statement and function hooks (-g)
};

std::string generateC(const Program& program, const Analysis& analysis,
                      const SourceManager& sources, const CodegenOptions& options);

}  // namespace kxc
