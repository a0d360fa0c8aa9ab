// A compact S-expression text of a syntax tree, for tests and for debugging the passes:
// one line per top-level statement, blocks in braces, positions on request.
#pragma once

#include <string>

#include "compiler/ast.h"

namespace kxc {

struct DumpOptions {
  bool positions = false;  // each node's head followed by @LINE:COL
};

std::string dumpExpr(const Expr& expr, const DumpOptions& options = {});
std::string dumpStmt(const Stmt& stmt, const DumpOptions& options = {});
// The statements of a block, one line each.
std::string dumpBlock(const Block& block, const DumpOptions& options = {});
std::string dumpProgram(const Program& program, const DumpOptions& options = {});

}  // namespace kxc
