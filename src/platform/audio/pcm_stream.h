// Sound decoded while it plays: a decoder (a sound file through libsndfile, an ASF file through
// FFmpeg, headerless 16-bit stereo, a module song through libopenmpt, a MIDI song through
// FluidSynth) fills a ring of frames on the kit's streaming thread, and a mixer voice drains it
// on the audio thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx::platform {

// Single producer (the streaming thread, or the program thread while the voice is stopped),
// single consumer (the mixer). Frames of 1 or 2 interleaved 16-bit channels.
class StreamRing {
 public:
  StreamRing(int channels, int capacityFrames);
  int channels() const { return channels_; }
  // Producer side.
  int space() const;
  void push(const int16_t* frames, int count);  // count <= space()
  void markEnded() { ended_.store(true, std::memory_order_release); }
  // Only while no consumer runs.
  void reset();
  // Consumer side: one frame into out (channels values); false when none is ready.
  bool pop(int16_t* out);
  // True once the producer has ended and every frame was taken.
  bool drained() const;

 private:
  int channels_;
  uint64_t capacity_;  // a power of two
  std::vector<int16_t> data_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
  std::atomic<bool> ended_{false};
};

class PcmDecoder {
 public:
  virtual ~PcmDecoder() = default;
  virtual int rate() const = 0;
  virtual int channels() const = 0;  // 1 or 2
  // Up to `frames` frames into out; 0 at the end.
  virtual int read(int16_t* out, int frames) = 0;
  // Back to the start; false when the source cannot.
  virtual bool rewind() = 0;
};

// Every file below is opened once, and only when it is a regular file (openRegularFile): a FIFO
// or device of the same name is refused at once. Null with the cause filled in ("no such file",
// "not a regular file", "not a sound file"...) on failure.

// A sound file to stream: headerless PCM when `raw`, else an ASF file when its bytes begin as
// one, else any format libsndfile reads.
std::unique_ptr<PcmDecoder> openStreamDecoder(const std::string& path, bool raw,
                                              std::string& cause);
// A sound file of any format libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis and Opus,
// MP3/MP2...).
std::unique_ptr<PcmDecoder> openSoundFileDecoder(const std::string& path, std::string& cause);
// True when the file (or the first bytes of one) begins as an ASF file (WMA and other Windows
// Media audio) does.
bool isAsfFile(const std::string& path);
bool isAsfHeader(const uint8_t* head, size_t size);
inline constexpr size_t kAsfHeaderBytes = 16;  // what isAsfHeader needs to see
// The audio of an ASF file, decoded by FFmpeg (loaded on first use); only the ASF container is
// read. Refused unless at least one frame of audio decodes. The descriptor form takes a file
// that openRegularFile opened and owns it from the call on.
std::unique_ptr<PcmDecoder> openAsfDecoder(const std::string& path, std::string& cause);
std::unique_ptr<PcmDecoder> openAsfDecoder(int fd, std::string& cause);
// Headerless 16-bit little-endian stereo PCM at 44,100 Hz.
std::unique_ptr<PcmDecoder> openRawDecoder(const std::string& path, std::string& cause);
// A song: a standard MIDI file played with the General MIDI soundfont found at its standard
// path, any sound file openStreamDecoder plays without `raw` (so a song may be Ogg, FLAC, Opus
// or WAV whatever its name says), or a module (MOD, S3M, XM, IT and the other formats
// libopenmpt reads); MIDI and modules are rendered at `rate`.
std::unique_ptr<PcmDecoder> openSongDecoder(const std::string& path, int rate, std::string& cause);

// CD audio from `track` of a drive (the system's default one when device is empty) or of a CUE
// sheet image. At a track's end mode 1 stops, 2 plays the same track again, 0 goes on with the
// next audio track and stops after the last.
std::unique_ptr<PcmDecoder> openCdDecoder(const std::string& device, int track, int mode,
                                          std::string& cause);

// MIDI and module songs larger than this are refused (sampled songs stream at any size).
inline constexpr int64_t kMaxSongFileBytes = int64_t{64} << 20;

}  // namespace kx::platform
