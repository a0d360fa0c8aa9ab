// Fuzz target over the front end: any bytes as a main file must parse without a crash, a hang
// or a sanitizer report, and every message must point into the text it is about.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/ast_dump.h"
#include "compiler/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxc::SourceManager sources;
  kxc::Diagnostics diags;
  kxc::FileId main =
      sources.addFile("fuzz.kx", std::string(reinterpret_cast<const char*>(data), size));
  kxc::Program program = kxc::parseProgram(sources, main, diags);
  kxc::DumpOptions options;
  options.positions = true;
  std::string tree = kxc::dumpProgram(program, options);
  std::string messages = diags.format(sources);
  for (const kxc::Diagnostic& d : diags.sorted()) {
    if (!d.loc.valid() || d.loc.file >= sources.fileCount()) {
      std::fprintf(stderr, "message without a place: %s\n", d.message.c_str());
      std::abort();
    }
    const kxc::SourceFile& file = sources.file(d.loc.file);
    if (d.loc.line > file.lineStarts.size() || d.loc.col > file.line(d.loc.line).size() + 2) {
      std::fprintf(stderr, "message outside its file at %u:%u: %s\n", d.loc.line, d.loc.col,
                   d.message.c_str());
      std::abort();
    }
  }
  (void)tree;
  (void)messages;
  return 0;
}
