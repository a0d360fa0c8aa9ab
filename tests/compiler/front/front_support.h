// Helpers for the front end's tests: parse a text held in memory and give back its tree dump
// and its messages.
#pragma once

#include <ostream>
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

// A case's source as a one-line name: the test listing that ctest reads must not hold line ends
// or a trailing backslash, which would join the next case's line to it.
inline void printSource(const char* source, std::ostream* os) {
  static const char digits[] = "0123456789ABCDEF";
  for (const char* c = source; *c; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '\n') {
      *os << "\\n";
    } else if (byte < 0x20 || byte >= 0x7f || byte == '\\') {
      *os << "\\x" << digits[byte >> 4] << digits[byte & 15];
    } else {
      *os << *c;
    }
  }
}

}  // namespace kxc::test
