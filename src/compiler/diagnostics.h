// Compiler messages: collected while the passes run, then printed sorted by position in the
// form editors read (FILE:LINE:COL: error: MESSAGE).
#pragma once

#include <string>
#include <vector>

#include "compiler/source.h"

namespace kxc {

enum class Severity { Error, Warning, Note };

struct Diagnostic {
  Severity severity;
  SourceLoc loc;
  std::string message;
};

class Diagnostics {
 public:
  void error(SourceLoc loc, std::string message);
  void warning(SourceLoc loc, std::string message);
  void note(SourceLoc loc, std::string message);

  bool hasErrors() const { return errors_ > 0; }
  size_t errorCount() const { return errors_; }
  // Sorted by file, line and column; notes stay after the message they belong to.
  std::vector<Diagnostic> sorted() const;
  // `FILE:LINE:COL: error: MESSAGE` lines, one per diagnostic, sorted.
  std::string format(const SourceManager& sources) const;

 private:
  std::vector<Diagnostic> list_;
  size_t errors_ = 0;
};

}  // namespace kxc
