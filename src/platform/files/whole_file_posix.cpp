// Whole-file reads over POSIX: one read at the size fstat gives, then chunks until the end.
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

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  size_t expected = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    expected = std::min(static_cast<size_t>(st.st_size), maxBytes);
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
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

}  // namespace kx::platform
