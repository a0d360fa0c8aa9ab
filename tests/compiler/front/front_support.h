// Helpers for the front end's tests: parse a text held in memory and give back its tree dump
// and its messages.
#pragma once

#include <string>

#include "compiler/ast_dump.h"
#include "compiler/diagnostics.h"
#include "compiler/parser.h"
#include "compiler/source.h"

namespace kxc::test {

struct Parsed {
  std::string tree;      // dumpProgram, one line per top-level statement
  std::string messages;  // Diagnostics::format
};

inline Parsed parseText(const std::string& text, const std::string& path = "t.kx",
                        bool positions = false) {
  SourceManager sources;
  Diagnostics diags;
  FileId main = sources.addFile(path, text);
  Program program = parseProgram(sources, main, diags);
  DumpOptions options;
  options.positions = positions;
  return {dumpProgram(program, options), diags.format(sources)};
}

}  // namespace kxc::test
