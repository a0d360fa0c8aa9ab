// Directory services over POSIX: opendir/readdir with fnmatch for searches, stat, mkdir,
// rmdir, unlink, and copies through a temporary file renamed into place.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/directories.h"

namespace kx::platform {
namespace {

// A path for the system calls, or false when the name holds a zero byte (it would name
// another file once cut there).
bool toPath(std::string_view name, std::string& out) {
  if (name.find('\0') != std::string_view::npos) return false;
  out.assign(name);
  return true;
}

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// The name pattern for fnmatch: '[' stands for itself (bracket expressions are not wildcards
// here), and escapes are off, so only '*' and '?' are special.
std::string toGlob(std::string_view pattern) {
  std::string glob;
  for (char c : pattern) {
    // A bracket expression holding only '[' matches that character literally, so "a[1]*" becomes
    // "a[[]1]*". A ']' with no open bracket is already literal.
    if (c == '[')
      glob += "[[]";
    else
      glob += c;
  }
  return glob;
}

bool matches(const std::string& glob, const char* name) {
  // Without FNM_PERIOD a leading dot gets no special treatment, so "*" also matches "." and "..".
  return fnmatch(glob.c_str(), name, FNM_NOESCAPE) == 0;
}

// A write may take fewer bytes than asked, so this continues from where the last one stopped, and
// repeats a call that a signal interrupted.
bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool copyContents(int in, int out) {
  std::vector<char> buf(1 << 16);
  while (true) {
    ssize_t r = read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return true;
    if (!writeAll(out, buf.data(), static_cast<size_t>(r))) return false;
  }
}

}  // namespace

// Takes ownership of the open stream, which the destructor closes.
FileSearch::FileSearch(void* dir, std::string glob) : dir_(dir), glob_(std::move(glob)) {}

FileSearch::~FileSearch() {
  closedir(static_cast<DIR*>(dir_));
}

std::unique_ptr<FileSearch> FileSearch::start(std::string_view pattern, std::string& first) {
  std::string text;
  if (!toPath(pattern, text)) return nullptr;
  // The last separator of either kind splits the pattern: "saves\*.dat" gives the directory
  // "saves" and the name pattern "*.dat". Wildcards therefore work only in the last part.
  size_t sep = text.find_last_of("/\\");
  std::string dirPath;
  std::string namePattern;
  if (sep == std::string::npos) {
    dirPath = ".";
    namePattern = text;
  } else {
    dirPath = text.substr(0, sep);
    for (char& c : dirPath)
      if (isSeparator(c)) c = '/';
    // A separator at position 0 leaves nothing before it, which means the root.
    if (dirPath.empty()) dirPath = "/";
    namePattern = text.substr(sep + 1);
  }
  if (namePattern.empty()) return nullptr;
  DIR* dir = opendir(dirPath.c_str());
  if (!dir) return nullptr;
  // From here the search object owns the stream, so the early return below closes it too.
  std::unique_ptr<FileSearch> search(new FileSearch(dir, toGlob(namePattern)));
  if (!search->next(first)) return nullptr;
  return search;
}

bool FileSearch::next(std::string& name) {
  auto* dir = static_cast<DIR*>(dir_);
  // A null from readdir ends the search, and name then keeps its earlier value.
  while (const dirent* e = readdir(dir)) {
    if (matches(glob_, e->d_name)) {
      name = e->d_name;
      return true;
    }
  }
  return false;
}

bool FileSearch::describe(const std::string& name, bool& directory, uint64_t& size) const {
  int fd = dirfd(static_cast<DIR*>(dir_));
  struct stat st {};
  // The lookup is relative to the open directory, so it still works after the current directory
  // changes. Links are followed first; if that fails, as for a dangling link, the link itself is
  // described.
  if (fstatat(fd, name.c_str(), &st, 0) != 0 &&
      fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  directory = S_ISDIR(st.st_mode);
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

std::string currentDirectory() {
  std::vector<char> buf(256);
  while (true) {
    if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
    // ERANGE means the buffer is too small, so it doubles from 256 to 512 and so on; other errors
    // give an empty string.
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
}

bool changeDirectory(std::string_view path) {
  std::string p;
  return toPath(path, p) && chdir(p.c_str()) == 0;
}

bool createDirectory(std::string_view path) {
  std::string p;
  // The process's umask removes bits from this mode.
  return toPath(path, p) && mkdir(p.c_str(), 0777) == 0;
}

bool removeDirectory(std::string_view path) {
  std::string p;
  return toPath(path, p) && rmdir(p.c_str()) == 0;
}

PathKind pathKind(std::string_view path) {
  std::string p;
  if (!toPath(path, p)) return PathKind::None;
  struct stat st {};
  // A link whose target is missing fails stat but passes lstat, and so counts as a file.
  if (stat(p.c_str(), &st) != 0 && lstat(p.c_str(), &st) != 0) return PathKind::None;
  return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::File;
}

bool copyFile(std::string_view from, std::string_view to) {
  std::string src, dst;
  if (!toPath(from, src) || !toPath(to, dst) || dst.empty()) return false;
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  // Opening a directory read-only succeeds, so the kind has to be checked on the descriptor.
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return false;
  }
  // A name in the target's own directory keeps both on one file system, which rename needs in
  // order to replace the target in a single step.
  std::string temp = dst + ".XXXXXX";
  // mkostemp overwrites the X's in temp with the name it created, which the rename and unlink
  // below rely on.
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    close(in);
    return false;
  }
  // mkostemp creates the file for its owner only, so the source's permission bits are copied over;
  // the mask drops set-user-ID, set-group-ID and sticky.
  bool ok = copyContents(in, out) && fchmod(out, st.st_mode & 0777) == 0;
  // close stands first so that it runs even after a failed copy, and its own failure counts
  // because a write error can surface there.
  ok = (close(out) == 0) && ok;
  close(in);
  if (ok) ok = rename(temp.c_str(), dst.c_str()) == 0;
  // Covers a failed copy and a failed rename alike, so no temporary file is left beside the
  // target.
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool deleteFile(std::string_view path) {
  std::string p;
  return toPath(path, p) && unlink(p.c_str()) == 0;
}

}  // namespace kx::platform
