// Whole-file reads over POSIX: one read at the size fstat gives, then chunks until the end; and
// the open of a file that must be a regular one, which never waits on a FIFO or device.
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system/pages.h"

namespace kx::platform {
namespace {

// Reads into bytes[from..) until that room is full or the file ends; the count read, or -1.
ssize_t readInto(int fd, std::vector<uint8_t>& bytes, size_t from) {
  size_t done = from;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done - from);
}

// Reads the rest of an open file into bytes: the size it has now in one read, then whatever
// follows a chunk at a time.
bool readOpenFile(int fd, std::vector<uint8_t>& bytes, size_t maxBytes) {
  bytes.clear();
  struct stat st;
  size_t expected = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at < st.st_size)
      expected = std::min(static_cast<size_t>(st.st_size - at), maxBytes);
  }
  // The size the file has now in one read, then whatever follows a chunk at a time.
  constexpr size_t kChunk = size_t{1} << 16;
  size_t room = expected ? expected : kChunk;
  bool ok = true;
  while (true) {
    const size_t have = bytes.size();
    if (room >= kPopulateFrom) {
      bytes.reserve(have + room);
      populatePages(bytes.data() + have, room);
    }
    bytes.resize(have + room);
    const ssize_t n = readInto(fd, bytes, have);
    bytes.resize(have + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0) ok = false;
    if (n <= 0 || bytes.size() > maxBytes) break;
    room = kChunk;
  }
  if (ok && bytes.size() > maxBytes) {
    errno = EFBIG;
    ok = false;
  }
  return ok;
}

// Closes fd, keeping errno as it was.
void closeKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// The errno for a file of this kind that is not a regular file, or 0 for a regular file.
int kindError(const struct stat& st) {
  return S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = readOpenFile(fd, bytes, maxBytes);
  closeKeepingErrno(fd);
  return ok;
}

int openRegularFile(const std::string& path) {
  // A device or FIFO is not even opened (opening some devices does something). The name may
  // be changed to one in between, so the open does not wait either: opening a FIFO for reading
  // waits for a writer unless O_NONBLOCK is given. Once the descriptor shows a regular file,
  // its reads are made blocking again.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  if (const int error = kindError(st)) {
    errno = error;
    return -1;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  int error = fstat(fd, &st) != 0 ? errno : kindError(st);
  if (error == 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error == 0) return fd;
  close(fd);
  errno = error;
  return -1;
}

bool readRegularFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
  bytes.clear();
  const int fd = openRegularFile(path);
  if (fd < 0) return false;
  const bool ok = readOpenFile(fd, bytes, maxBytes);
  closeKeepingErrno(fd);
  return ok;
}

bool readRegularFile(int fd, std::vector<uint8_t>& bytes, size_t maxBytes) {
  return readOpenFile(fd, bytes, maxBytes);
}

}  // namespace kx::platform
