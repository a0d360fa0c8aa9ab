// CD audio as a decoder: the tracks of a drive (or of a CUE sheet image standing in for one)
// read through libcdio, with libcdio-paranoia's checked reads where the drive supports them,
// and the three behaviours at a track's end.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/audio/pcm_stream.h"

namespace kx::platform {

namespace {

constexpr int kFramesPerSector = 588;  // 2352 bytes of 16-bit stereo at 44,100 Hz

void quietLog(cdio_log_level_t, const char*) {}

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
    if (paranoia_) cdio_paranoia_free(paranoia_);
    if (drive_) cdio_cddap_close_no_free_cdio(drive_);
    if (cdio_) cdio_destroy(cdio_);
  }

  bool open(const std::string& device, int track, int mode, std::string& cause) {
    std::string source = device;
    if (source.empty()) {
      char* d = cdio_get_default_device(nullptr);
      if (d) source = d;
      std::free(d);
    }
    if (source.empty()) {
      cause = "no CD drive";
      return false;
    }
    cdio_ = cdio_open(source.c_str(), endsWith(source, ".cue") ? DRIVER_BINCUE : DRIVER_UNKNOWN);
    if (!cdio_) {
      cause = "no disc";
      return false;
    }
    first_ = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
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
    drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
    if (drive_ && cdio_cddap_open(drive_) == 0) {
      paranoia_ = cdio_paranoia_init(drive_);
      if (paranoia_) cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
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
  bool audioTrack(track_t t) const { return cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO; }
  bool seekTrack(track_t t) {
    current_ = t;
    pos_ = cdio_get_track_lsn(cdio_, t);
    end_ = cdio_get_track_last_lsn(cdio_, t);
    have_ = used_ = 0;
    if (pos_ == CDIO_INVALID_LSN || end_ == CDIO_INVALID_LSN) return false;
    if (paranoia_) cdio_paranoia_seek(paranoia_, pos_, SEEK_SET);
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
      int16_t* data = cdio_paranoia_read(paranoia_, nullptr);
      if (!data) return false;
      std::memcpy(sector_, data, sizeof sector_);
    } else if (cdio_read_audio_sector(cdio_, sector_, pos_) != DRIVER_OP_SUCCESS) {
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
  static std::once_flag quiet;
  std::call_once(quiet, [] { cdio_log_set_handler(quietLog); });
  auto cd = std::make_unique<CdDecoder>();
  if (!cd->open(device, track, mode, cause)) return nullptr;
  return cd;
}

}  // namespace kx::platform
