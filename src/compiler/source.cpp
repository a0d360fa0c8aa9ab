// The program's source files: reading an included file relative to its includer, knowing a file
// again when another spelling of its path reaches it, and the line table of each file.
#include "compiler/source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kxc {

namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> lineStartsOf(const std::string& text) {
  std::vector<uint32_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(static_cast<uint32_t>(i + 1));
  }
  return starts;
}

// The canonical path of an existing file, or "" when it cannot be resolved.
std::string canonicalOf(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return ec ? std::string() : canonical.string();
}

std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

// Reads a whole file; on failure returns false with the reason in `error`.
bool readFile(const fs::path& path, std::string& text, std::string& error) {
  // Only regular files: a device or a pipe could block the compiler or never end.
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (!ec && fs::is_directory(status)) {
    error = "it is a folder, not a file";
    return false;
  }
  if (!ec && !fs::is_regular_file(status)) {
    error = "it is not a regular file";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = lowerFirst(std::strerror(errno));
    return false;
  }
  text.clear();
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (text.size() + got > SourceManager::kMaxFileBytes) {
      error = "it is larger than " + std::to_string(SourceManager::kMaxFileBytes >> 20) +
              " MiB, the most a source file may hold";
      return false;
    }
    text.append(buffer, got);
  }
  if (std::ferror(file.get())) {
    error = lowerFirst(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

std::string_view SourceFile::line(uint32_t number) const {
  if (number == 0 || number > lineStarts.size()) return {};
  size_t begin = lineStarts[number - 1];
  size_t end = number < lineStarts.size() ? lineStarts[number] : text.size();
  std::string_view view(text.data() + begin, end - begin);
  if (!view.empty() && view.back() == '\n') view.remove_suffix(1);
  if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
  return view;
}

FileId SourceManager::add(std::string path, std::string text, std::string canonical) {
  FileId id = static_cast<FileId>(files_.size());
  SourceFile file;
  file.path = std::move(path);
  file.text = std::move(text);
  file.lineStarts = lineStartsOf(file.text);
  files_.push_back(std::move(file));
  if (!canonical.empty()) byCanonical_.emplace(std::move(canonical), id);
  return id;
}

FileId SourceManager::addFile(std::string path, std::string text) {
  // A main file that exists on disk is known by its canonical path, so that an include of it
  // (a cycle back to the start) is recognised as a second inclusion.
  std::string canonical = canonicalOf(path);
  if (!canonical.empty() && byCanonical_.count(canonical)) canonical.clear();
  return add(std::move(path), std::move(text), std::move(canonical));
}

std::optional<SourceManager::Loaded> SourceManager::loadInclude(std::string_view path, FileId from,
                                                                std::string& error) {
  fs::path named{std::string(path)};
  fs::path resolved = named;
  if (named.is_relative() && from < files_.size()) {
    resolved = fs::path(files_[from].path).parent_path() / named;
  }
  resolved = resolved.lexically_normal();
  std::string canonical = canonicalOf(resolved);
  if (!overlay_.empty()) {
    std::error_code ec;
    std::string absolute = fs::absolute(resolved, ec).lexically_normal().string();
    auto given = overlay_.find(absolute);
    if (given == overlay_.end() && !canonical.empty()) given = overlay_.find(canonical);
    if (given != overlay_.end()) {
      std::string key = canonical.empty() ? absolute : canonical;
      auto known = byCanonical_.find(key);
      if (known != byCanonical_.end()) return Loaded{known->second, true};
      return Loaded{add(resolved.string(), given->second, std::move(key)), false};
    }
  }
  if (!canonical.empty()) {
    auto known = byCanonical_.find(canonical);
    if (known != byCanonical_.end()) return Loaded{known->second, true};
  }
  std::string text;
  if (!readFile(resolved, text, error)) return std::nullopt;
  if (canonical.empty()) {
    error = "its path cannot be resolved";
    return std::nullopt;
  }
  return Loaded{add(resolved.string(), std::move(text), std::move(canonical)), false};
}

}  // namespace kxc
