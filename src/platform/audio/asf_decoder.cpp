// Streamed sound from ASF files (WMA and the other audio codecs they carry) over FFmpeg's
// libavformat and libavcodec. The libraries (and the many they pull in) are loaded on the first
// ASF file, so a program that plays none does not pay for them at start. Only the ASF demuxer is
// used, reading through our own file callbacks: no other container format and no protocol is
// ever reached from a file's contents.
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/pcm_stream.h"
#include "platform/system/shared_library.h"

namespace kx::platform {
namespace {

// The functions the decoder calls, each found by name in the library that holds it.
// clang-format off
#define KX_AVUTIL_FUNCTIONS(X) \
  X(av_malloc)                 \
  X(av_free)                   \
  X(av_frame_alloc)            \
  X(av_frame_free)             \
  X(av_frame_unref)            \
  X(av_log_set_level)
#define KX_AVCODEC_FUNCTIONS(X)      \
  X(avcodec_alloc_context3)          \
  X(avcodec_free_context)            \
  X(avcodec_parameters_to_context)   \
  X(avcodec_open2)                   \
  X(avcodec_send_packet)             \
  X(avcodec_receive_frame)           \
  X(av_packet_alloc)                 \
  X(av_packet_free)                  \
  X(av_packet_unref)
#define KX_AVFORMAT_FUNCTIONS(X) \
  X(avformat_alloc_context)      \
  X(avformat_open_input)         \
  X(avformat_close_input)        \
  X(av_find_input_format)        \
  X(av_find_best_stream)         \
  X(av_read_frame)               \
  X(avio_alloc_context)          \
  X(avio_context_free)
// clang-format on

struct FfmpegApi {
#define KX_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  KX_AVUTIL_FUNCTIONS(KX_FFMPEG_POINTER)
  KX_AVCODEC_FUNCTIONS(KX_FFMPEG_POINTER)
  KX_AVFORMAT_FUNCTIONS(KX_FFMPEG_POINTER)
#undef KX_FFMPEG_POINTER
};

FfmpegApi gAv;

// The shared library of the given major version, which is the ABI the headers describe.
void* openLibrary(SharedLibraries& libs, const char* stem, int major) {
  return libs.open((std::string(stem) + ".so." + std::to_string(major)).c_str());
}

// Loads the libraries on first call; false (said once on standard error) when they cannot be
// had, and then no ASF file opens.
bool initFfmpeg() {
  static const bool ready = [] {
    SharedLibraries libs("the FFmpeg libraries");
    void* util = openLibrary(libs, "libavutil", LIBAVUTIL_VERSION_MAJOR);
    void* codec = util ? openLibrary(libs, "libavcodec", LIBAVCODEC_VERSION_MAJOR) : nullptr;
    void* format = codec ? openLibrary(libs, "libavformat", LIBAVFORMAT_VERSION_MAJOR) : nullptr;
    if (!format) return false;
#define KX_FFMPEG_LOOKUP(lib, name) libs.find(lib, #name, gAv.name);
#define KX_FROM_UTIL(name) KX_FFMPEG_LOOKUP(util, name)
#define KX_FROM_CODEC(name) KX_FFMPEG_LOOKUP(codec, name)
#define KX_FROM_FORMAT(name) KX_FFMPEG_LOOKUP(format, name)
    KX_AVUTIL_FUNCTIONS(KX_FROM_UTIL)
    KX_AVCODEC_FUNCTIONS(KX_FROM_CODEC)
    KX_AVFORMAT_FUNCTIONS(KX_FROM_FORMAT)
#undef KX_FROM_FORMAT
#undef KX_FROM_CODEC
#undef KX_FROM_UTIL
#undef KX_FFMPEG_LOOKUP
    if (!libs.keep()) return false;
    gAv.av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  return ready;
}

// The GUID that opens every ASF file (its header object).
constexpr unsigned char kAsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

int16_t floatToPcm16(double v) {
  if (!(v > -1.0)) return -32768;
  if (v >= 32767.0 / 32768.0) return 32767;
  return static_cast<int16_t>(std::lrint(v * 32768.0));
}

// Sample `i` of channel `c` of a decoded frame in one of the sample formats decoders give, as
// 16-bit PCM.
int16_t sampleAt(const AVFrame& f, AVSampleFormat fmt, int channels, int c, int i) {
  const bool planar = fmt >= AV_SAMPLE_FMT_U8P && fmt <= AV_SAMPLE_FMT_S64P;
  const uint8_t* base = planar ? f.extended_data[c] : f.extended_data[0];
  const size_t at =
      planar ? static_cast<size_t>(i)
             : static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c);
  switch (fmt) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      return static_cast<int16_t>((base[at] - 128) * 256);
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      return reinterpret_cast<const int16_t*>(base)[at];
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      return static_cast<int16_t>(reinterpret_cast<const int32_t*>(base)[at] >> 16);
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
      return static_cast<int16_t>(reinterpret_cast<const int64_t*>(base)[at] >> 48);
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      return floatToPcm16(reinterpret_cast<const float*>(base)[at]);
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      return floatToPcm16(reinterpret_cast<const double*>(base)[at]);
    default:
      return 0;
  }
}

bool knownSampleFormat(int fmt) {
  return fmt >= AV_SAMPLE_FMT_U8 && fmt <= AV_SAMPLE_FMT_S64P && fmt != AV_SAMPLE_FMT_NONE;
}

class AsfDecoder final : public PcmDecoder {
 public:
  explicit AsfDecoder(std::FILE* f) : file_(f) {}
  ~AsfDecoder() override {
    closeDemuxer();
    std::fclose(file_);
  }
  int rate() const override { return rate_; }
  int channels() const override { return channels_; }

  // Opens the demuxer and the audio decoder at the start of the file and decodes the first
  // frame, which fixes the stream's rate and channel count.
  bool open(std::string& cause) {
    if (!openDemuxer(cause)) return false;
    if (!decodeFrame() || pending_.empty()) {
      cause = "no audio could be decoded";
      return false;
    }
    return true;
  }

  int read(int16_t* out, int frames) override {
    int done = 0;
    while (done < frames) {
      if (pendingAt_ == pending_.size() / channels_ && !decodeFrame()) break;
      const size_t left = pending_.size() / channels_ - pendingAt_;
      const size_t n = std::min(left, static_cast<size_t>(frames - done));
      std::memcpy(out + static_cast<size_t>(done) * channels_,
                  pending_.data() + pendingAt_ * channels_, n * channels_ * sizeof(int16_t));
      pendingAt_ += n;
      done += static_cast<int>(n);
    }
    return done;
  }

  // Reopens the demuxer at the start of the file (ASF files need not have an index to seek
  // by). The stream keeps the rate and channel count its first opening found.
  bool rewind() override {
    closeDemuxer();
    std::string cause;
    if (std::fseek(file_, 0, SEEK_SET) != 0 || !openDemuxer(cause) || !decodeFrame()) {
      closeDemuxer();
      return false;
    }
    return true;
  }

 private:
  static int readPacket(void* opaque, uint8_t* buf, int size) {
    const size_t got =
        std::fread(buf, 1, static_cast<size_t>(size), static_cast<std::FILE*>(opaque));
    return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
  }
  static int64_t seekFile(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<std::FILE*>(opaque);
    if (whence & AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(fileno(f), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (fseeko(f, static_cast<off_t>(offset), whence) != 0) return -1;
    return static_cast<int64_t>(ftello(f));
  }

  bool openDemuxer(std::string& cause) {
    cause = "not an ASF file";
    constexpr int kBufferBytes = 32768;
    auto* buffer = static_cast<unsigned char*>(gAv.av_malloc(kBufferBytes));
    if (!buffer) return false;
    io_ = gAv.avio_alloc_context(buffer, kBufferBytes, 0, file_, readPacket, nullptr, seekFile);
    if (!io_) {
      gAv.av_free(buffer);
      return false;
    }
    format_ = gAv.avformat_alloc_context();
    const AVInputFormat* asf = gAv.av_find_input_format("asf");
    if (!format_ || !asf) return false;
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (gAv.avformat_open_input(&format_, nullptr, asf, nullptr) < 0) return false;  // freed it
    const AVCodec* codec = nullptr;
    stream_ = gAv.av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) {
      cause = "no audio stream this runtime can decode";
      return false;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    codec_ = gAv.avcodec_alloc_context3(codec);
    packet_ = gAv.av_packet_alloc();
    frame_ = gAv.av_frame_alloc();
    if (!codec_ || !packet_ || !frame_ ||
        gAv.avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0)
      return false;
    codec_->thread_count = 1;
    if (gAv.avcodec_open2(codec_, codec, nullptr) < 0) {
      cause = "the audio decoder could not start";
      return false;
    }
    flushed_ = false;
    pending_.clear();
    pendingAt_ = 0;
    return true;
  }

  void closeDemuxer() {
    if (frame_) gAv.av_frame_free(&frame_);
    if (packet_) gAv.av_packet_free(&packet_);
    if (codec_) gAv.avcodec_free_context(&codec_);
    if (format_) gAv.avformat_close_input(&format_);  // leaves our own reader alone
    if (io_) {
      gAv.av_free(io_->buffer);  // the reader may have replaced the buffer it was given
      gAv.avio_context_free(&io_);
    }
    pending_.clear();
    pendingAt_ = 0;
  }

  // Decodes the next frame into pending_, feeding the decoder packets of the audio stream
  // (a packet it cannot decode is skipped); false at the end of the stream.
  bool decodeFrame() {
    if (!codec_) return false;
    pending_.clear();
    pendingAt_ = 0;
    for (;;) {
      const int got = gAv.avcodec_receive_frame(codec_, frame_);
      if (got == 0) {
        const bool taken = takeFrame();
        gAv.av_frame_unref(frame_);
        if (taken) return true;
        continue;
      }
      if (got == AVERROR_EOF || flushed_) return false;  // once drained, an error ends it too
      if (gAv.av_read_frame(format_, packet_) < 0) {
        flushed_ = true;
        gAv.avcodec_send_packet(codec_, nullptr);  // drain what the decoder holds
        continue;
      }
      if (packet_->stream_index == stream_) gAv.avcodec_send_packet(codec_, packet_);
      gAv.av_packet_unref(packet_);
    }
  }

  // Converts the decoded frame into pending_; false for a frame that holds nothing usable.
  bool takeFrame() {
    const int frameChannels = frame_->ch_layout.nb_channels;
    if (frame_->nb_samples <= 0 || frameChannels <= 0 || !knownSampleFormat(frame_->format) ||
        !frame_->extended_data)
      return false;
    if (rate_ == 0) {
      if (frame_->sample_rate <= 0 || frame_->sample_rate > 768000) return false;
      rate_ = frame_->sample_rate;
      channels_ = std::min(frameChannels, 2);
    }
    const auto fmt = static_cast<AVSampleFormat>(frame_->format);
    pending_.resize(static_cast<size_t>(frame_->nb_samples) * static_cast<size_t>(channels_));
    for (int i = 0; i < frame_->nb_samples; ++i)
      for (int c = 0; c < channels_; ++c)
        pending_[static_cast<size_t>(i) * channels_ + c] =
            sampleAt(*frame_, fmt, frameChannels, std::min(c, frameChannels - 1), i);
    return true;
  }

  std::FILE* file_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  bool flushed_ = false;
  int rate_ = 0;
  int channels_ = 1;
  std::vector<int16_t> pending_;  // the current frame, interleaved
  size_t pendingAt_ = 0;          // frames of it already read
};

}  // namespace

bool isAsfHeader(const uint8_t* head, size_t size) {
  static_assert(sizeof kAsfHeaderGuid == kAsfHeaderBytes);
  return size >= sizeof kAsfHeaderGuid &&
         std::memcmp(head, kAsfHeaderGuid, sizeof kAsfHeaderGuid) == 0;
}

std::unique_ptr<PcmDecoder> openAsfDecoder(int fd, std::string& cause) {
  if (!initFfmpeg()) {
    ::close(fd);
    cause = "the FFmpeg libraries cannot be loaded";
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    cause = "cannot be read";
    return nullptr;
  }
  auto decoder = std::make_unique<AsfDecoder>(f);
  if (!decoder->open(cause)) return nullptr;
  return decoder;
}

}  // namespace kx::platform
