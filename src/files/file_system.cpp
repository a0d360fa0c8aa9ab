// FileSystem: opening, closing and finding file streams and directory listings in their live
// sets, and the file-system commands over the platform's directory functions.
#include "files/file_system.h"

#include <cerrno>

#include "platform/system/failure_reason.h"
#include "runtime/low_arena.h"

namespace kx {

FileSystem::~FileSystem() {
  // The sets hold plain pointers to objects made with lowNew, so these have to be freed
  // explicitly.
  closeAll();
}

FileStream* FileSystem::openFile(std::string_view name, FileStream::Mode mode, std::string* why) {
  // The C library opens a directory for reading; a directory is not a file.
  if (platform::pathKind(name) == platform::PathKind::Directory) {
    // No call has failed at this point, so the error code is supplied by hand instead of being
    // read from errno.
    if (why) *why = platform::failureReason(EISDIR);
    return nullptr;
  }
  // Cleared so that a reason left by an earlier call cannot be reported for this open.
  errno = 0;
  std::FILE* stream = FileStream::openStream(std::string(name), mode);
  if (!stream) {
    // The zero byte is tested first because openStream refuses such a name before calling fopen,
    // which leaves errno at 0 with nothing to report.
    if (why)
      *why = name.find('\0') != std::string_view::npos ? "the name holds a zero byte"
                                                       : platform::failureReason(errno);
    return nullptr;
  }
  // Allocated with lowNew because the address itself becomes the program's 32-bit handle. From
  // here the set keeps track of the stream, and lowDelete must free it.
  auto* file = lowNew<FileStream>(stream, mode);
  files_.add(file);
  return file;
}

void FileSystem::closeFile(FileStream* file) {
  // Membership decides before the pointer is used, so a stale or null one is not freed. The
  // destructor then flushes and closes the C stream.
  if (files_.remove(file)) lowDelete(file);
}

FileStream* FileSystem::findFile(FileStream* file) const {
  return files_.contains(file) ? file : nullptr;
}

DirScan* FileSystem::openDir(std::string_view dirname, std::string* why) {
  std::string first;
  errno = 0;
  auto search = DirScan::startListing(dirname, first);
  if (!search) {
    // Saved at once, before the string work below can change errno.
    const int error = errno;
    if (why)
      *why =
          error == ENOENT || error == ENOTDIR ? "no such folder" : platform::failureReason(error);
    return nullptr;
  }
  // Starting the search has already fetched the first entry, so it is handed over as the name that
  // the first next() returns.
  auto* dir = lowNew<DirScan>(std::move(search), std::move(first));
  dirs_.add(dir);
  return dir;
}

void FileSystem::closeDir(DirScan* dir) {
  if (dirs_.remove(dir)) lowDelete(dir);
}

DirScan* FileSystem::findDir(DirScan* dir) const {
  return dirs_.contains(dir) ? dir : nullptr;
}

std::string FileSystem::currentDir() const {
  return platform::currentDirectory();
}

void FileSystem::changeDir(std::string_view path) {
  platform::changeDirectory(path);
}

void FileSystem::createDir(std::string_view path) {
  platform::createDirectory(path);
}

void FileSystem::deleteDir(std::string_view path) {
  platform::removeDirectory(path);
}

int32_t FileSystem::fileSize(std::string_view pattern) const {
  std::string first;
  auto search = platform::FileSearch::start(pattern, first);
  if (!search) return 0;
  bool directory = false;
  uint64_t size = 0;
  // A failed describe and a directory both give 0, the same answer as an empty file.
  if (!search->describe(first, directory, size) || directory) return 0;
  // Sizes from 2 GB up do not fit the signed result: 3221225472 bytes come out as -1073741824, and
  // 4294967297 as 1.
  return static_cast<int32_t>(static_cast<uint32_t>(size));
}

int32_t FileSystem::fileType(std::string_view path) const {
  switch (platform::pathKind(path)) {
    case platform::PathKind::None:
      return 0;
    case platform::PathKind::File:
      return 1;
    case platform::PathKind::Directory:
      return 2;
  }
  // Reached just for a value outside the three enumerators, which counts as nothing there.
  return 0;
}

void FileSystem::copyFile(std::string_view from, std::string_view to) {
  platform::copyFile(from, to);
}

void FileSystem::deleteFile(std::string_view path) {
  platform::deleteFile(path);
}

void FileSystem::closeAll() {
  // Frees directly instead of through closeDir, which would remove entries from the set while it
  // is being walked. Until clear() runs the set holds dead pointers, so no lookup may come
  // between. Clearing also lets the destructor run after an explicit closeAll without freeing
  // twice.
  for (DirScan* dir : dirs_.objects()) lowDelete(dir);
  dirs_.clear();
  for (FileStream* file : files_.objects()) lowDelete(file);
  files_.clear();
}

}  // namespace kx
