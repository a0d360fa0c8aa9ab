// Whole-file decoding through libsndfile: frames are read in chunks until the end of the data
// (never trusting a header's frame count for the allocation), kept as 16-bit PCM, with files of
// more than two channels reduced to their first two.
#include "platform/audio/sample_decoder.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/sound_file_source.h"
#include "platform/files/whole_file.h"

namespace kx::platform {

namespace {

struct MemoryFile {
  const uint8_t* data;
  sf_count_t size;
  sf_count_t pos = 0;
};

sf_count_t memLength(void* user) {
  return static_cast<MemoryFile*>(user)->size;
}

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  if ((offset > 0 && base > f->size - offset) || base + offset < 0) return -1;
  f->pos = base + offset;
  return f->pos;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (count <= 0 || f->pos >= f->size) return 0;
  sf_count_t n = std::min(count, f->size - f->pos);
  std::memcpy(ptr, f->data + f->pos, static_cast<size_t>(n));
  f->pos += n;
  return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t memTell(void* user) {
  return static_cast<MemoryFile*>(user)->pos;
}

constexpr int kMaxRate = 768000;

int16_t toPcm16(float v) {
  if (!(v > -1.0f)) return -32768;  // NaN too
  if (v >= 32767.0f / 32768.0f) return 32767;
  return static_cast<int16_t>(std::lrintf(v * 32768.0f));
}
constexpr sf_count_t kChunkFrames = 4096;

std::string tooLong(int64_t limit) {
  return "too long for a sound (more than " + std::to_string(limit) +
         " frames once decoded; PlayMusic plays long sounds)";
}

bool decodeOpen(SNDFILE* file, const SF_INFO& info, DecodedSound& out, std::string& cause,
                int64_t maxFrames) {
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{file};
  if (info.channels <= 0 || info.channels > 1024) {
    cause = "unsupported channel count";
    return false;
  }
  if (info.samplerate <= 0 || info.samplerate > kMaxRate) {
    cause = "unsupported sample rate";
    return false;
  }
  const int inChannels = info.channels;
  const int keep = std::min(inChannels, 2);
  // A header that gives the length already tells a sound too long to hold (a short file of
  // compressed silence can stand for hours); the decoded length is checked as it grows too.
  const int64_t limit =
      std::min(maxFrames, kMaxSoundBytes / (keep * static_cast<int64_t>(sizeof(int16_t))));
  if (info.frames > limit && info.frames != SF_COUNT_MAX) {
    cause = tooLong(limit);
    return false;
  }
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(inChannels));
  std::vector<int16_t> pcm;
  int64_t frames = 0;
  for (;;) {
    // Read normalised to -1..1 whatever the encoding, so integer and floating-point data
    // come out on one scale; values beyond full scale are clipped.
    sf_count_t got = sf_readf_float(file, chunk.data(), kChunkFrames);
    if (got <= 0) break;
    if (frames + got > limit) {
      cause = tooLong(limit);
      return false;
    }
    for (sf_count_t i = 0; i < got; ++i)
      for (int c = 0; c < keep; ++c) pcm.push_back(toPcm16(chunk[i * inChannels + c]));
    frames += got;
  }
  if (sf_error(file) != SF_ERR_NO_ERROR && frames == 0) {
    cause = sf_strerror(file);
    return false;
  }
  if (frames == 0) {
    cause = "the sound has no frames";
    return false;
  }
  pcm.shrink_to_fit();
  out.pcm = std::move(pcm);
  out.channels = keep;
  out.frames = frames;
  out.rate = info.samplerate;
  return true;
}

}  // namespace

bool decodeSoundFile(const std::string& path, DecodedSound& out, std::string& cause,
                     int64_t maxFrames) {
  // Only regular files: a FIFO or device would block or never end.
  const int fd = openRegularFile(path);
  if (fd < 0) {
    cause = regularFileFailure(errno);
    return false;
  }
  SoundFileSource source{fd};
  SF_INFO info{};
  SNDFILE* file = openSoundFile(source, info);
  bool ok = false;
  if (!file)
    cause = "not a sound file";
  else
    ok = decodeOpen(file, info, out, cause, maxFrames);  // closes file
  ::close(fd);
  return ok;
}

bool decodeSoundMemory(const void* data, size_t size, DecodedSound& out, std::string& cause,
                       int64_t maxFrames) {
  if (!data || size == 0) {
    cause = "no data";
    return false;
  }
  MemoryFile mem{static_cast<const uint8_t*>(data), static_cast<sf_count_t>(size)};
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &mem);
  if (!file) {
    cause = "not a sound file";
    return false;
  }
  return decodeOpen(file, info, out, cause, maxFrames);
}

}  // namespace kx::platform
