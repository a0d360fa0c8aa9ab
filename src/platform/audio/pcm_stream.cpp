// The stream ring and the decoders behind streamed sound: libsndfile for sound files, plain
// reads for headerless PCM, libopenmpt for module songs and FluidSynth for MIDI songs. The song
// libraries are loaded on the first song of their kind, so a program that plays none does not
// pay for them (and the many libraries they pull in) at start.
#include "platform/audio/pcm_stream.h"

#include <fluidsynth.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/sound_file_source.h"
#include "platform/files/whole_file.h"
#include "platform/system/shared_library.h"

namespace kx::platform {

// ---- StreamRing ----

StreamRing::StreamRing(int channels, int capacityFrames) : channels_(channels), capacity_(1) {
  while (capacity_ < static_cast<uint64_t>(capacityFrames)) capacity_ <<= 1;
  // Storage is counted in samples, so the frame capacity is multiplied by the channel count.
  // Rounding the capacity up to a power of two (a request for 5000 frames gives 8192) lets push
  // and pop find a slot with a mask.
  data_.resize(capacity_ * static_cast<uint64_t>(channels));
}

// The counters run on without wrapping at the capacity, so their difference is the number of
// queued frames: 10 written and 7 read in a ring of 8 leaves 5 free. The acquire load pairs with
// the release in pop, so a slot counted as free has already been copied out.
int StreamRing::space() const {
  const uint64_t used =
      written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
  return static_cast<int>(capacity_ - used);
}

// Nothing here checks for room, so a count above space() would overwrite frames not yet read.
void StreamRing::push(const int16_t* frames, int count) {
  uint64_t w = written_.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i, ++w) {
    // The mask turns the running frame number into a slot: in a stereo ring of 8, frame 10 lands
    // in slot 2, which starts at sample 4.
    const uint64_t at = (w & (capacity_ - 1)) * static_cast<uint64_t>(channels_);
    for (int c = 0; c < channels_; ++c) data_[at + c] = frames[i * channels_ + c];
  }
  // One release store publishes the whole batch after its samples are written, so the consumer
  // cannot see a frame that is half filled.
  written_.store(w, std::memory_order_release);
}

// The old samples stay in data_; with both counters at zero they are unreachable until push
// overwrites them.
void StreamRing::reset() {
  written_.store(0, std::memory_order_relaxed);
  read_.store(0, std::memory_order_relaxed);
  ended_.store(false, std::memory_order_release);
}

bool StreamRing::pop(int16_t* out) {
  const uint64_t r = read_.load(std::memory_order_relaxed);
  if (r == written_.load(std::memory_order_acquire)) return false;
  const uint64_t at = (r & (capacity_ - 1)) * static_cast<uint64_t>(channels_);
  for (int c = 0; c < channels_; ++c) out[c] = data_[at + c];
  // The slot goes back to the producer here, so this must follow the copy; otherwise push could
  // overwrite the frame while it is being read.
  read_.store(r + 1, std::memory_order_release);
  return true;
}

bool StreamRing::drained() const {
  // The end flag must be read before the write counter. Seeing it set also makes the pushes made
  // before markEnded visible, whereas the opposite order could miss a last push and report the
  // ring drained too early.
  return ended_.load(std::memory_order_acquire) &&
         read_.load(std::memory_order_relaxed) == written_.load(std::memory_order_acquire);
}

namespace {

bool regularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int16_t toPcm16(float v) {
  // The negated comparison also catches NaN, which would otherwise reach lrintf.
  if (!(v > -1.0f)) return -32768;
  // Full scale is asymmetric: 1.0 would scale to 32768, one above the int16_t range, so it is held
  // at 32767, while 0.5 becomes 16384.
  if (v >= 32767.0f / 32768.0f) return 32767;
  return static_cast<int16_t>(std::lrintf(v * 32768.0f));
}

// ---- Sound files ----

class SoundFileDecoder final : public PcmDecoder {
 public:
  // Takes the source's descriptor; `file` reads through `source`, which moves in here.
  SoundFileDecoder(std::unique_ptr<SoundFileSource> source, SNDFILE* file, const SF_INFO& info)
      : source_(std::move(source)),
        file_(file),
        inChannels_(info.channels),
        rate_(info.samplerate) {}
  ~SoundFileDecoder() override {
    sf_close(file_);
    ::close(source_->fd);
  }
  int rate() const override { return rate_; }
  int channels() const override { return std::min(inChannels_, 2); }
  int read(int16_t* out, int frames) override {
    scratch_.resize(static_cast<size_t>(frames) * static_cast<size_t>(inChannels_));
    const sf_count_t got = sf_readf_float(file_, scratch_.data(), frames);
    if (got <= 0) return 0;
    const int keep = channels();
    for (sf_count_t i = 0; i < got; ++i)
      for (int c = 0; c < keep; ++c) out[i * keep + c] = toPcm16(scratch_[i * inChannels_ + c]);
    return static_cast<int>(got);
  }
  bool rewind() override { return sf_seek(file_, 0, SEEK_SET) == 0; }

 private:
  std::unique_ptr<SoundFileSource> source_;
  SNDFILE* file_;
  int inChannels_;
  int rate_;
  std::vector<float> scratch_;
};

// ---- Headerless PCM ----

class RawDecoder final : public PcmDecoder {
 public:
  explicit RawDecoder(std::FILE* f) : file_(f) {}
  ~RawDecoder() override { std::fclose(file_); }
  int rate() const override { return 44100; }
  int channels() const override { return 2; }
  int read(int16_t* out, int frames) override {
    // Holds 1024 frames of four bytes, so a larger request is met in several passes.
    uint8_t bytes[4096];
    int done = 0;
    while (done < frames) {
      const size_t want = std::min<size_t>(sizeof bytes / 4, static_cast<size_t>(frames - done));
      // With an item size of 4, fread counts whole frames, so a partial frame at the end of the
      // file is not returned.
      const size_t got = std::fread(bytes, 4, want, file_);
      // Samples are assembled low byte first, whatever the byte order of the machine: 0x34 0x12
      // gives 0x1234, and 0xFF 0xFF gives -1.
      for (size_t i = 0; i < 2 * got; ++i)
        out[2 * done + static_cast<int>(i)] =
            static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      done += static_cast<int>(got);
      if (got < want) break;
    }
    return done;
  }
  bool rewind() override { return std::fseek(file_, 0, SEEK_SET) == 0; }

 private:
  std::FILE* file_;
};

// ---- Song libraries ----

// The functions the song decoders call, each found by name in its library.
// clang-format off
#define KX_OPENMPT_FUNCTIONS(X)             \
  X(openmpt_module_create_from_memory2)     \
  X(openmpt_module_destroy)                 \
  X(openmpt_module_read_interleaved_stereo) \
  X(openmpt_module_set_position_seconds)    \
  X(openmpt_log_func_silent)                \
  X(openmpt_error_func_ignore)
#define KX_FLUIDSYNTH_FUNCTIONS(X) \
  X(fluid_set_log_function)        \
  X(new_fluid_settings)            \
  X(delete_fluid_settings)         \
  X(fluid_settings_setnum)         \
  X(fluid_settings_setstr)         \
  X(fluid_settings_setint)         \
  X(new_fluid_synth)               \
  X(delete_fluid_synth)            \
  X(fluid_synth_sfload)            \
  X(fluid_synth_write_s16)         \
  X(fluid_synth_system_reset)      \
  X(new_fluid_player)              \
  X(delete_fluid_player)           \
  X(fluid_player_add_mem)          \
  X(fluid_player_play)             \
  X(fluid_player_stop)             \
  X(fluid_player_get_status)
// clang-format on

struct OpenmptApi {
// The type comes from the library's own header, and decltype does not evaluate its operand, so
// naming the function creates no link-time dependency on the library.
#define KX_SONG_POINTER(name) decltype(&::name) name = nullptr;
  KX_OPENMPT_FUNCTIONS(KX_SONG_POINTER)
};
struct FluidSynthApi {
  KX_FLUIDSYNTH_FUNCTIONS(KX_SONG_POINTER)
#undef KX_SONG_POINTER
};

OpenmptApi gMpt;
FluidSynthApi gFluid;

#define KX_SONG_LOOKUP(api, name) libs.find(lib, #name, api.name);

// Loads libopenmpt on the first module song; false when it cannot be had, and then no module
// song opens. The soname is the one Debian 12 ships for libopenmpt 0.6.
bool initOpenmpt() {
  static const bool ready = [] {
    SharedLibraries libs("libopenmpt");
    void* lib = libs.open("libopenmpt.so.0");
    if (!lib) return false;
#define KX_FROM_OPENMPT(name) KX_SONG_LOOKUP(gMpt, name)
    KX_OPENMPT_FUNCTIONS(KX_FROM_OPENMPT)
#undef KX_FROM_OPENMPT
    return libs.keep();
  }();
  return ready;
}

// Loads FluidSynth on the first MIDI song and silences its log; false when it cannot be had,
// and then no MIDI song opens. The soname is the one Debian 12 ships for FluidSynth 2.3.
bool initFluidSynth() {
  static const bool ready = [] {
    SharedLibraries libs("FluidSynth");
    void* lib = libs.open("libfluidsynth.so.3");
    if (!lib) return false;
#define KX_FROM_FLUIDSYNTH(name) KX_SONG_LOOKUP(gFluid, name)
    KX_FLUIDSYNTH_FUNCTIONS(KX_FROM_FLUIDSYNTH)
#undef KX_FROM_FLUIDSYNTH
    if (!libs.keep()) return false;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      gFluid.fluid_set_log_function(level, nullptr, nullptr);
    return true;
  }();
  return ready;
}

#undef KX_SONG_LOOKUP

// ---- Module songs ----

class ModuleDecoder final : public PcmDecoder {
 public:
  ModuleDecoder(openmpt_module* mod, int rate) : mod_(mod), rate_(rate) {}
  ~ModuleDecoder() override { gMpt.openmpt_module_destroy(mod_); }
  int rate() const override { return rate_; }
  int channels() const override { return 2; }
  // The library returns the number of frames rendered, which is 0 at the end of the song, matching
  // the contract of PcmDecoder::read.
  int read(int16_t* out, int frames) override {
    return static_cast<int>(
        gMpt.openmpt_module_read_interleaved_stereo(mod_, rate_, static_cast<size_t>(frames), out));
  }
  bool rewind() override {
    // The call returns the position reached, not a status, so there is no failure to pass on.
    gMpt.openmpt_module_set_position_seconds(mod_, 0.0);
    return true;
  }

 private:
  openmpt_module* mod_;
  int rate_;
};

// ---- MIDI songs ----

const char* findSoundfont() {
  static const char* const paths[] = {
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/soundfonts/default.sf2",
  };
  // The order of the list is the order of preference. The returned pointer refers to a string
  // literal and stays valid.
  for (const char* p : paths)
    if (regularFile(p)) return p;
  return nullptr;
}

class MidiDecoder final : public PcmDecoder {
 public:
  ~MidiDecoder() override {
    if (player_) gFluid.delete_fluid_player(player_);
    if (synth_) gFluid.delete_fluid_synth(synth_);
    if (settings_) gFluid.delete_fluid_settings(settings_);
  }
  bool open(std::vector<uint8_t> bytes, int rate, std::string& cause) {
    bytes_ = std::move(bytes);
    rate_ = rate;
    const char* font = findSoundfont();
    if (!font) {
      cause = "no General MIDI soundfont installed";
      return false;
    }
    settings_ = gFluid.new_fluid_settings();
    if (!settings_) return fail(cause);
    gFluid.fluid_settings_setnum(settings_, "synth.sample-rate", rate);
    gFluid.fluid_settings_setstr(settings_, "player.timing-source", "sample");
    gFluid.fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = gFluid.new_fluid_synth(settings_);
    if (!synth_ || gFluid.fluid_synth_sfload(synth_, font, 1) == FLUID_FAILED) return fail(cause);
    return rewind() || fail(cause);
  }
  int rate() const override { return rate_; }
  int channels() const override { return 2; }
  int read(int16_t* out, int frames) override {
    if (!player_ || gFluid.fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return 0;
    if (gFluid.fluid_synth_write_s16(synth_, frames, out, 0, 2, out, 1, 2) != FLUID_OK) return 0;
    return frames;
  }
  bool rewind() override {
    if (player_) {
      gFluid.fluid_player_stop(player_);
      gFluid.delete_fluid_player(player_);
      player_ = nullptr;
    }
    gFluid.fluid_synth_system_reset(synth_);
    player_ = gFluid.new_fluid_player(synth_);
    return player_ &&
           gFluid.fluid_player_add_mem(player_, bytes_.data(), bytes_.size()) == FLUID_OK &&
           gFluid.fluid_player_play(player_) == FLUID_OK;
  }

 private:
  static bool fail(std::string& cause) {
    cause = "the MIDI synthesiser could not start";
    return false;
  }
  std::vector<uint8_t> bytes_;  // the file, read once
  int rate_ = 44100;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

// A standard MIDI file: a header chunk of at least six bytes naming one or more tracks, then
// chunks that each lie wholly inside the file, as many track chunks as the header names.
bool wellFormedMidi(const std::vector<uint8_t>& bytes) {
  auto u32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
  };
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) return false;
  const uint32_t headerLength = u32(4);
  if (headerLength < 6 || headerLength > bytes.size() - 8) return false;
  const unsigned tracks = (static_cast<uint8_t>(bytes[10]) << 8) | static_cast<uint8_t>(bytes[11]);
  if (tracks == 0) return false;
  size_t at = 8 + headerLength;
  unsigned found = 0;
  while (at + 8 <= bytes.size()) {
    const uint32_t length = u32(at + 4);
    if (length > bytes.size() - at - 8) return false;
    if (std::memcmp(&bytes[at], "MTrk", 4) == 0) ++found;
    at += 8 + length;
  }
  return found >= tracks;
}

// A sound file libsndfile reads, over a descriptor of ours that the decoder takes. Null with
// the cause when libsndfile does not know the data (known false, fd left open) or cannot play
// what it found (known true, fd closed).
std::unique_ptr<PcmDecoder> soundFileOn(int fd, bool& known, std::string& cause) {
  auto source = std::make_unique<SoundFileSource>();
  source->fd = fd;
  SF_INFO info{};
  SNDFILE* file = openSoundFile(*source, info);
  known = file != nullptr;
  if (!file) {
    cause = "not a sound file";
    return nullptr;
  }
  if (info.channels <= 0 || info.channels > 1024 || info.samplerate <= 0 ||
      info.samplerate > 768000) {
    sf_close(file);
    ::close(fd);
    cause = "unsupported channel count or rate";
    return nullptr;
  }
  return std::make_unique<SoundFileDecoder>(std::move(source), file, info);
}

// The same, closing fd whatever happens to it.
std::unique_ptr<PcmDecoder> soundFileOver(int fd, std::string& cause) {
  bool known = false;
  auto decoder = soundFileOn(fd, known, cause);
  if (!decoder && !known) ::close(fd);
  return decoder;
}

std::unique_ptr<PcmDecoder> rawOver(int fd, std::string& cause) {
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    cause = regularFileFailure(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<RawDecoder>(f);
}

// The first bytes of a file, read where they lie (the descriptor's position is left alone).
std::vector<uint8_t> headOf(int fd, size_t size) {
  std::vector<uint8_t> head(size);
  const ssize_t got = ::pread(fd, head.data(), size, 0);
  head.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return head;
}

std::unique_ptr<PcmDecoder> midiFrom(std::vector<uint8_t> bytes, int rate, std::string& cause) {
  if (!wellFormedMidi(bytes)) {
    cause = "not a MIDI file";
    return nullptr;
  }
  if (!initFluidSynth()) {
    cause = "the MIDI synthesiser cannot be loaded";
    return nullptr;
  }
  auto midi = std::make_unique<MidiDecoder>();
  if (!midi->open(std::move(bytes), rate, cause)) return nullptr;
  return midi;
}

std::unique_ptr<PcmDecoder> moduleFrom(const std::vector<uint8_t>& bytes, int rate,
                                       std::string& cause) {
  if (!initOpenmpt()) {
    cause = "the module song library cannot be loaded";
    return nullptr;
  }
  int error = 0;
  openmpt_module* mod = gMpt.openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), gMpt.openmpt_log_func_silent, nullptr,
      gMpt.openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
  if (!mod) {
    cause = "not a song or sound file";
    return nullptr;
  }
  return std::make_unique<ModuleDecoder>(mod, rate);
}

}  // namespace

std::unique_ptr<PcmDecoder> openSoundFileDecoder(const std::string& path, std::string& cause) {
  const int fd = openRegularFile(path);
  if (fd < 0) {
    cause = regularFileFailure(errno);
    return nullptr;
  }
  return soundFileOver(fd, cause);
}

std::unique_ptr<PcmDecoder> openRawDecoder(const std::string& path, std::string& cause) {
  const int fd = openRegularFile(path);
  if (fd < 0) {
    cause = regularFileFailure(errno);
    return nullptr;
  }
  return rawOver(fd, cause);
}

bool isAsfFile(const std::string& path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return false;
  const std::vector<uint8_t> head = headOf(fd, kAsfHeaderBytes);
  ::close(fd);
  return isAsfHeader(head.data(), head.size());
}

std::unique_ptr<PcmDecoder> openAsfDecoder(const std::string& path, std::string& cause) {
  const int fd = openRegularFile(path);
  if (fd < 0) {
    cause = regularFileFailure(errno);
    return nullptr;
  }
  return openAsfDecoder(fd, cause);
}

std::unique_ptr<PcmDecoder> openStreamDecoder(const std::string& path, bool raw,
                                              std::string& cause) {
  const int fd = openRegularFile(path);
  if (fd < 0) {
    cause = regularFileFailure(errno);
    return nullptr;
  }
  if (raw) return rawOver(fd, cause);
  // The bytes, not the name, tell an ASF file from the others: a .wma that is really a WAV
  // plays, and a file in neither form is refused by libsndfile without loading FFmpeg.
  const std::vector<uint8_t> head = headOf(fd, kAsfHeaderBytes);
  if (isAsfHeader(head.data(), head.size())) return openAsfDecoder(fd, cause);
  return soundFileOver(fd, cause);
}

std::unique_ptr<PcmDecoder> openSongDecoder(const std::string& path, int rate, std::string& cause) {
  const int fd = openRegularFile(path);
  if (fd < 0) {
    cause = regularFileFailure(errno);
    return nullptr;
  }
  // A MIDI file by its header; then any sound file the stream path plays (Ogg, FLAC, Opus,
  // a WAV whose name the stream path does not take), streamed from the file; anything else is
  // read whole for the module library, which knows its many formats by their contents.
  const std::vector<uint8_t> head = headOf(fd, std::max<size_t>(kAsfHeaderBytes, 4));
  const bool midi = head.size() >= 4 && std::memcmp(head.data(), "MThd", 4) == 0;
  if (!midi) {
    if (isAsfHeader(head.data(), head.size())) return openAsfDecoder(fd, cause);
    bool known = false;
    auto sampled = soundFileOn(fd, known, cause);
    if (sampled || known) return sampled;
  }
  std::vector<uint8_t> bytes;
  const bool read = ::lseek(fd, 0, SEEK_SET) == 0 &&
                    readRegularFile(fd, bytes, static_cast<size_t>(kMaxSongFileBytes));
  const int error = errno;
  ::close(fd);
  if (!read) {
    cause = error == EFBIG ? "too large for a song" : regularFileFailure(error);
    return nullptr;
  }
  if (bytes.empty()) {
    cause = "an empty file";
    return nullptr;
  }
  return midi ? midiFrom(std::move(bytes), rate, cause) : moduleFrom(bytes, rate, cause);
}

}  // namespace kx::platform
