// The semantic pass: resolves every name (scopes, implicit locals, tag rules), types every
// expression, checks calls against the commands' and functions' parameters, folds constant
// expressions in place, collects labels and the Data list. Reports through Diagnostics and
// leaves a tree the back end can translate without further checks when there is no error.
#pragma once

#include "compiler/ast.h"
#include "compiler/commands.h"
#include "compiler/diagnostics.h"
#include "compiler/symbols.h"

namespace kxc {

// Annotates `program` (Expr::type, the symbol pointers, CallExpr::callKind) and replaces every
// constant expression that stands where a value is read by its literal.
// When `diags` already holds errors (a parse that failed and dropped statements), names that
// the lost text may have declared are not reported as missing (functions, labels, types,
// arrays), nor variables as never assigned.
Analysis analyze(Program& program, const CommandTable& commands, const SourceManager& sources,
                 Diagnostics& diags);

}  // namespace kxc
