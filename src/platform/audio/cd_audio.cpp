// CD audio as a decoder: the tracks of a drive (or of a CUE sheet image standing in for one)
// read through libcdio, with libcdio-paranoia's checked reads where the drive supports them,
// and the three behaviours at a track's end. The libraries are loaded on the first track played,
// so a program that plays no CD does not pay for them at start.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/audio/pcm_stream.h"
#include "platform/system/shared_library.h"

namespace kx::platform {

namespace {

constexpr int kFramesPerSector = 588;  // 2352 bytes of 16-bit stereo at 44,100 Hz

void quietLog(cdio_log_level_t, const char*) {}

// The functions the decoder calls, each found by name in the library that holds it.
// clang-format off
#define KX_CDIO_FUNCTIONS(X)  \
  X(cdio_log_set_handler)     \
  X(cdio_get_default_device)  \
  X(cdio_open)                \
  X(cdio_destroy)             \
  X(cdio_get_first_track_num) \
  X(cdio_get_num_tracks)      \
  X(cdio_get_track_format)    \
  X(cdio_get_track_lsn)       \
  X(cdio_get_track_last_lsn)  \
  X(cdio_read_audio_sector)
#define KX_CDDA_FUNCTIONS(X)       \
  X(cdio_cddap_identify_cdio)      \
  X(cdio_cddap_open)               \
  X(cdio_cddap_close_no_free_cdio)
#define KX_PARANOIA_FUNCTIONS(X) \
  X(cdio_paranoia_init)          \
  X(cdio_paranoia_free)          \
  X(cdio_paranoia_modeset)       \
  X(cdio_paranoia_seek)          \
  X(cdio_paranoia_read)
// clang-format on

struct CdioApi {
#define KX_CDIO_POINTER(name) decltype(&::name) name = nullptr;
  KX_CDIO_FUNCTIONS(KX_CDIO_POINTER)
  KX_CDDA_FUNCTIONS(KX_CDIO_POINTER)
  KX_PARANOIA_FUNCTIONS(KX_CDIO_POINTER)
#undef KX_CDIO_POINTER
};

CdioApi gCd;

// Loads the libraries on the first track played and silences libcdio's log; false (said once
// on standard error) when they cannot be had, and then the machine is taken to have no drive.
// The sonames are the ones Debian 12 ships (libcdio 2.1, libcdio-paranoia 10.2+2.0.1).
bool initCdio() {
  static const bool ready = [] {
    SharedLibraries libs("the CD audio libraries");
    void* cdio = libs.open("libcdio.so.19");
    void* cdda = cdio ? libs.open("libcdio_cdda.so.2") : nullptr;
    void* paranoia = cdda ? libs.open("libcdio_paranoia.so.2") : nullptr;
    if (!paranoia) return false;
#define KX_CDIO_LOOKUP(lib, name) libs.find(lib, #name, gCd.name);
#define KX_FROM_CDIO(name) KX_CDIO_LOOKUP(cdio, name)
#define KX_FROM_CDDA(name) KX_CDIO_LOOKUP(cdda, name)
#define KX_FROM_PARANOIA(name) KX_CDIO_LOOKUP(paranoia, name)
    KX_CDIO_FUNCTIONS(KX_FROM_CDIO)
    KX_CDDA_FUNCTIONS(KX_FROM_CDDA)
    KX_PARANOIA_FUNCTIONS(KX_FROM_PARANOIA)
#undef KX_FROM_PARANOIA
#undef KX_FROM_CDDA
#undef KX_FROM_CDIO
#undef KX_CDIO_LOOKUP
    if (!libs.keep()) return false;
    gCd.cdio_log_set_handler(quietLog);
    return true;
  }();
  return ready;
}

bool endsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

class CdDecoder final : public PcmDecoder {
 public:
  ~CdDecoder() override {
    if (paranoia_) gCd.cdio_paranoia_free(paranoia_);
    if (drive_) gCd.cdio_cddap_close_no_free_cdio(drive_);
    if (cdio_) gCd.cdio_destroy(cdio_);
  }

  bool open(const std::string& device, int track, int mode, std::string& cause) {
    std::string source = device;
    if (source.empty()) {
      char* d = gCd.cdio_get_default_device(nullptr);
      if (d) source = d;
      std::free(d);
    }
    if (source.empty()) {
      cause = "no CD drive";
      return false;
    }
    cdio_ =
        gCd.cdio_open(source.c_str(), endsWith(source, ".cue") ? DRIVER_BINCUE : DRIVER_UNKNOWN);
    if (!cdio_) {
      cause = "no disc";
      return false;
    }
    first_ = gCd.cdio_get_first_track_num(cdio_);
    const track_t count = gCd.cdio_get_num_tracks(cdio_);
    if (first_ == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) {
      cause = "no disc";
      return false;
    }
    last_ = static_cast<track_t>(first_ + count - 1);
    if (track < first_ || track > last_ || !audioTrack(static_cast<track_t>(track))) {
      cause = "no such audio track";
      return false;
    }
    start_ = static_cast<track_t>(track);
    mode_ = mode;
    // Checked reads where the drive offers them; plain sector reads otherwise.
    drive_ = gCd.cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
    if (drive_ && gCd.cdio_cddap_open(drive_) == 0) {
      paranoia_ = gCd.cdio_paranoia_init(drive_);
      if (paranoia_)
        gCd.cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    return rewind();
  }

  int rate() const override { return 44100; }
  int channels() const override { return 2; }

  int read(int16_t* out, int frames) override {
    int done = 0;
    while (done < frames) {
      if (have_ == used_ && !nextSector()) break;
      const int n = std::min(frames - done, have_ - used_);
      std::memcpy(out + 2 * done, sector_ + 2 * used_, sizeof(int16_t) * 2 * n);
      used_ += n;
      done += n;
    }
    return done;
  }

  bool rewind() override { return seekTrack(start_); }

 private:
  bool audioTrack(track_t t) const {
    return gCd.cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO;
  }
  bool seekTrack(track_t t) {
    current_ = t;
    pos_ = gCd.cdio_get_track_lsn(cdio_, t);
    end_ = gCd.cdio_get_track_last_lsn(cdio_, t);
    have_ = used_ = 0;
    if (pos_ == CDIO_INVALID_LSN || end_ == CDIO_INVALID_LSN) return false;
    if (paranoia_) gCd.cdio_paranoia_seek(paranoia_, pos_, SEEK_SET);
    return true;
  }
  // Reads the next sector into the buffer, moving on at the track's end as the mode says.
  bool nextSector() {
    if (pos_ > end_) {
      if (mode_ == 2) {
        if (!seekTrack(current_)) return false;
      } else if (mode_ == 0) {
        track_t t = static_cast<track_t>(current_ + 1);
        while (t <= last_ && !audioTrack(t)) ++t;
        if (t > last_ || !seekTrack(t)) return false;
      } else {
        return false;
      }
    }
    if (paranoia_) {
      int16_t* data = gCd.cdio_paranoia_read(paranoia_, nullptr);
      if (!data) return false;
      std::memcpy(sector_, data, sizeof sector_);
    } else if (gCd.cdio_read_audio_sector(cdio_, sector_, pos_) != DRIVER_OP_SUCCESS) {
      return false;
    }
    ++pos_;
    have_ = kFramesPerSector;
    used_ = 0;
    return true;
  }

  CdIo_t* cdio_ = nullptr;
  cdrom_drive_t* drive_ = nullptr;
  cdrom_paranoia_t* paranoia_ = nullptr;
  track_t first_ = 0, last_ = 0, start_ = 0, current_ = 0;
  lsn_t pos_ = 0, end_ = 0;
  int mode_ = 1;
  int16_t sector_[2 * kFramesPerSector] = {};
  int have_ = 0, used_ = 0;
};

}  // namespace

std::unique_ptr<PcmDecoder> openCdDecoder(const std::string& device, int track, int mode,
                                          std::string& cause) {
  if (!initCdio()) {
    cause = "no CD drive";
    return nullptr;
  }
  auto cd = std::make_unique<CdDecoder>();
  if (!cd->open(device, track, mode, cause)) return nullptr;
  return cd;
}

}  // namespace kx::platform
