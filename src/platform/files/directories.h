// Directory services for the file library: wildcard searches over a directory's entries, the
// current directory, creating and removing directories, the kind of a path, and copying and
// deleting files. Names are used as the operating system takes them; a name holding a zero
// byte names nothing and fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kx::platform {

// A search over the entries of one directory whose names match a wildcard pattern such as
// "saves/*.dat": '*' matches any run of bytes, '?' one byte, every other byte itself. Both '/'
// and '\' separate directories in the pattern; an empty directory part is the current
// directory, and a pattern that starts with a separator searches the root. Entries come in
// the file system's own order, "." and ".." included.
class FileSearch {
 public:
  // Starts a search. Returns null when the directory cannot be read or no entry matches;
  // otherwise `first` receives the name of the first matching entry.
  static std::unique_ptr<FileSearch> start(std::string_view pattern, std::string& first);
  ~FileSearch();
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  // Moves to the next matching entry; false at the end.
  bool next(std::string& name);
  // Size and kind of an entry found by this search; false if it cannot be read.
  bool describe(const std::string& name, bool& directory, uint64_t& size) const;

 private:
  FileSearch(void* dir, std::string glob);
  void* dir_;         // the open directory stream
  std::string glob_;  // the name pattern in the matcher's syntax
};

enum class PathKind { None, File, Directory };

// The process's current directory; empty if it cannot be obtained.
std::string currentDirectory();
bool changeDirectory(std::string_view path);
bool createDirectory(std::string_view path);
bool removeDirectory(std::string_view path);  // only an empty directory
// Nothing, a file (anything but a directory) or a directory; links are followed.
PathKind pathKind(std::string_view path);
// Copies the file `from` to `to`, replacing `to` if it exists. The copy is written beside `to`
// and renamed over it only once complete, so a failure leaves `to` as it was.
bool copyFile(std::string_view from, std::string_view to);
bool deleteFile(std::string_view path);  // not a directory

}  // namespace kx::platform
