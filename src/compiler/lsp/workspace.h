// What the language server knows: the editor's open buffers and, for each program they belong
// to, the compiler's view of it (its files, the tree, the semantic pass's symbols and the
// messages). A buffer that a program includes is analysed as part of that program, with the
// open buffers standing in for the files on disk; any other buffer is a program's main file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"
#include "compiler/source.h"
#include "compiler/symbols.h"

namespace kxc::lsp {

// An Include in the program: where its path stands and the file it loaded.
struct IncludeRef {
  SourceRange pathRange;
  bool loaded = false;
  FileId target = 0;
  std::string written;
};

// One analysed program. Not movable: the analysis points into the tree and the files.
struct ProgramView {
  std::string mainPath;
  SourceManager sources;
  Diagnostics diags;
  Program program;
  Analysis analysis;
  std::map<std::string, FileId> fileByPath;  // normal path -> file
  std::vector<IncludeRef> includes;
  std::vector<const FunctionDecl*> functions;  // every function declaration, in order

  ProgramView() = default;
  ProgramView(const ProgramView&) = delete;
  ProgramView& operator=(const ProgramView&) = delete;

  std::optional<FileId> fileOf(const std::string& path) const;
  std::string pathOf(FileId id) const;
  // The function whose body holds the position, or null for the main program.
  const FunctionDecl* functionAt(SourceLoc at) const;
  // The symbol one of whose occurrences holds the position (the end of a name counts).
  Symbol* symbolAt(SourceLoc at);
  const IncludeRef* includeAt(SourceLoc at) const;
};

// The messages of one file, to publish.
struct FileDiagnostics {
  std::string path;
  std::vector<Diagnostic> diagnostics;  // of this file only
  const ProgramView* view = nullptr;    // for the lines the positions point into (may be null)
};

class Workspace {
 public:
  std::vector<FileDiagnostics> open(const std::string& path, std::string text);
  std::vector<FileDiagnostics> change(const std::string& path, std::string text);
  std::vector<FileDiagnostics> close(const std::string& path);
  // A program's main file the editor names without opening it: analysed from the disk, so that
  // the files it includes are known as its own when they are opened.
  std::vector<FileDiagnostics> addMain(const std::string& path);

  // The text the server has for a file: its open buffer, else nothing.
  const std::string* buffer(const std::string& path) const;
  // The analysed program that holds the file, or null.
  ProgramView* programOf(const std::string& path);

 private:
  std::vector<FileDiagnostics> analyse(const std::string& mainPath);
  std::string mainFor(const std::string& path) const;

  std::map<std::string, std::string> docs_;                    // open buffers by path
  std::map<std::string, std::unique_ptr<ProgramView>> views_;  // by main path
  std::map<std::string, std::string> mainOf_;                  // included file -> main
  std::map<std::string, std::set<std::string>> published_;     // main -> files given messages
};

}  // namespace kxc::lsp
