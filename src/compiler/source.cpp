// The program's source files: reading an included file relative to its includer, knowing a file
// again when another spelling of its path reaches it, and the line table of each file.
#include "compiler/source.h"

#include <algorithm>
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

bool sameButForCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A program written on a system whose file names ignore case names its files in any case:
// when `path` does not exist, each of its parts that is missing is looked up in its folder
// ignoring case. Gives the path on disk, or nothing; two files that match one part are
// named in `ambiguity`.
std::optional<fs::path> matchCase(const fs::path& path, std::string& ambiguity) {
  fs::path found;
  for (const fs::path& part : path) {
    if (part.has_root_path() || part == "." || part == "..") {
      found /= part;
      continue;
    }
    std::error_code ec;
    if (fs::exists(found / part, ec)) {
      found /= part;
      continue;
    }
    std::vector<std::string> matches;
    std::string name = part.string();
    for (fs::directory_iterator entry(found.empty() ? fs::path(".") : found, ec), end;
         !ec && entry != end; entry.increment(ec)) {
      std::string other = entry->path().filename().string();
      if (sameButForCase(other, name)) matches.push_back(other);
    }
    if (matches.size() != 1) {
      if (matches.size() > 1) {
        std::sort(matches.begin(), matches.end());
        ambiguity = "both \"" + matches[0] + "\" and \"" + matches[1] +
                    "\" match it but for case; write the name as it is on disk";
      }
      return std::nullopt;
    }
    found /= matches[0];
  }
  return found;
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
  // Old programs separate folders with a backslash.
  std::string written(path);
  std::replace(written.begin(), written.end(), '\\', '/');
  fs::path named{written};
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
  if (canonical.empty()) {
    std::string ambiguity;
    if (std::optional<fs::path> onDisk = matchCase(resolved, ambiguity)) {
      resolved = *onDisk;
      canonical = canonicalOf(resolved);
    } else if (!ambiguity.empty()) {
      error = ambiguity;
      return std::nullopt;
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
