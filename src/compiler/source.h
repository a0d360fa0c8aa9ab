// The program's source files: each loaded once, with its line starts, so a position is three
// small numbers and a message can quote the line it points into.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxc {

using FileId = uint32_t;

// A position in a source file: 1-based line and column (columns count bytes).
struct SourceLoc {
  FileId file = 0;
  uint32_t line = 0;
  uint32_t col = 0;
  bool valid() const { return line != 0; }
};

// A range of source text from `begin` up to (not including) `end`, in one file.
struct SourceRange {
  SourceLoc begin;
  SourceLoc end;
};

struct SourceFile {
  std::string path;  // as the program names it (relative paths resolved to the includer)
  std::string text;  // the bytes as read; CR LF is left as it is and handled by the lexer
  std::vector<uint32_t> lineStarts;            // byte offset of each line's first byte
  std::string_view line(uint32_t line) const;  // the text of a 1-based line, without its end
};

class SourceManager {
 public:
  // The largest source file taken, so that positions fit and memory stays bounded.
  static constexpr size_t kMaxFileBytes = 16u << 20;

  // Adds a file whose text the caller already has (the main file, an editor's buffer).
  FileId addFile(std::string path, std::string text);
  // Loads `path` (relative to the folder of `from` unless absolute). Returns the file and
  // whether it was loaded before; on failure returns nullopt and sets `error` to the reason.
  struct Loaded {
    FileId id;
    bool again;
  };
  std::optional<Loaded> loadInclude(std::string_view path, FileId from, std::string& error);

  // Texts that stand in for files on disk (an editor's unsaved buffers), by absolute,
  // lexically normal path: an include of such a path takes the text given here, even when no
  // file exists there.
  void setOverlay(std::map<std::string, std::string> texts) { overlay_ = std::move(texts); }

  const SourceFile& file(FileId id) const { return files_[id]; }
  size_t fileCount() const { return files_.size(); }

 private:
  FileId add(std::string path, std::string text, std::string canonical);

  std::vector<SourceFile> files_;
  std::map<std::string, FileId> byCanonical_;   // files on disk, by canonical path
  std::map<std::string, std::string> overlay_;  // buffers standing in for files
};

}  // namespace kxc
