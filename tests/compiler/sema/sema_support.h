// Programs for the semantic pass's tests: text (and the files it includes) parsed and analysed,
// with the pass's messages in the form "LINE:COL: error: MESSAGE" and lookups of its symbols.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/parser.h"
#include "compiler/sema.h"

namespace kxc::test {

struct Compiled {
  SourceManager sources;
  Program program;
  Analysis analysis;
  std::string parseMessages;          // the parser's, which every test expects to be empty
  std::vector<std::string> messages;  // the pass's, sorted; another file's carry its name
  bool hasErrors = false;

  // The variable, parameter or constant `name` (any case) of the function `fn`, or of the
  // main program and the globals when `fn` is empty; null when there is none.
  const Symbol* var(const std::string& name, const std::string& fn = "") const;
  const Symbol* function(const std::string& name) const;
  // The first statement of the main program, or of the function `fn`.
  Stmt& statement(size_t index, const std::string& fn = "");
};

// Analyses `text` as the main file `main.kx`. `includes` are files written beside it (in a
// fresh folder) before the parse, for programs that include them.
std::unique_ptr<Compiled> compile(const std::string& text,
                                  const std::map<std::string, std::string>& includes = {});

}  // namespace kxc::test
