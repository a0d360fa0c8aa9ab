// The virtual I/O that lets libsndfile read a descriptor it does not own: the length from fstat,
// reads at the source's own position with pread.
#include "platform/audio/sound_file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kx::platform {
namespace {

// libsndfile hands the same user pointer to each callback below, and it is always the
// SoundFileSource, so the read state is just its descriptor and position. openSoundFile resets
// that position and registers the callbacks; the source must stay at its address until the SNDFILE
// is closed.
SoundFileSource& source(void* user) {
  return *static_cast<SoundFileSource*>(user);
}

sf_count_t length(void* user) {
  struct stat st {};
  return ::fstat(source(user).fd, &st) == 0 ? static_cast<sf_count_t>(st.st_size) : -1;
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  SoundFileSource& s = source(user);
  const sf_count_t base = whence == SEEK_CUR ? s.pos : whence == SEEK_END ? length(user) : 0;
  // A negative base means fstat failed in length(), so a seek from the end fails too.
  if (base < 0 || (offset < 0 && base + offset < 0)) return -1;
  s.pos = base + offset;
  return s.pos;
}

sf_count_t read(void* ptr, sf_count_t count, void* user) {
  SoundFileSource& s = source(user);
  sf_count_t done = 0;
  // pread may give fewer bytes than asked, so reading goes on until count is met, the file ends or
  // an error other than EINTR comes.
  while (done < count) {
    const ssize_t n = ::pread(s.fd, static_cast<char*>(ptr) + done,
                              static_cast<size_t>(count - done), static_cast<off_t>(s.pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    s.pos += n;
  }
  return done;
}

sf_count_t write(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t tell(void* user) {
  return source(user).pos;
}

}  // namespace

SNDFILE* openSoundFile(SoundFileSource& source, SF_INFO& info) {
  static SF_VIRTUAL_IO io{length, seek, read, write, tell};
  source.pos = 0;
  info = SF_INFO{};
  return sf_open_virtual(&io, SFM_READ, &info, &source);
}

}  // namespace kx::platform
