// The audio kit: owns the mixer, the output that drives it and the loaded samples; samples keep
// their play defaults and loop mode, which each play copies onto its voice.
#include "platform/audio/audio_kit.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/audio/pcm_stream.h"
#include "platform/audio/sample_decoder.h"

namespace kx::platform {

// Plays hand the mixer a pointer into sound.pcm, so a sample has to stay in place until its voices
// have been stopped.
class AudioSample {
 public:
  DecodedSound sound;
  SampleDefaults defaults;
  bool loop = false;
};

// Ownership is tested by looking the pointer up here, without reading through it, so a null
// pointer or one from another kit can be turned down before it is used.
struct AudioKit::SampleList {
  std::set<AudioSample*> live;
};

// A sound on its way from decoder to mixer: fill() decodes into scratch and pushes into the ring,
// which the voice started by playStream reads from. Both the streaming thread and the program
// thread fill, so the decoder and the pushing side are shared under lock.
class AudioStream {
 public:
  static constexpr int kRingFrames = 16384;
  // The ring takes its channel count from the decoder member, as d has been moved from by then.
  // Members are initialised in declaration order, so decoder must stay declared before ring.
  explicit AudioStream(std::unique_ptr<PcmDecoder> d, bool isSong)
      : decoder(std::move(d)), ring(decoder->channels(), kRingFrames), song(isSong) {
    // Room for one chunk at two channels: 1024 frames make 2048 values.
    scratch.resize(static_cast<size_t>(kChunk) * 2);
  }
  // Decodes into the ring while it has room, until the decoder ends. The lock is held.
  void fill() {
    while (!ended) {
      const int room = std::min(ring.space(), kChunk);
      if (room <= 0) return;
      const int got = decoder->read(scratch.data(), room);
      if (got <= 0) {
        // A failed read counts as the end too. The flag keeps later top-ups from reading the
        // decoder again, until playStream rewinds it and clears the flag.
        ended = true;
        ring.markEnded();
        return;
      }
      ring.push(scratch.data(), got);
    }
  }

  static constexpr int kChunk = 1024;
  std::mutex lock;  // the decoder and the producer side of the ring
  std::unique_ptr<PcmDecoder> decoder;
  StreamRing ring;
  bool song;
  bool ended = false;
  std::vector<int16_t> scratch;
  VoiceHandle voice = kNoVoice;  // program thread only
  // On a scale of 0..256, where voices take 0..255.
  int songVolume = 256;
};

// The streaming thread tops up every stream's ring every few milliseconds.
struct AudioKit::Streams {
  // Where a stream's own lock is needed as well, this one is taken first; taking them the other
  // way round could deadlock with the streaming thread.
  std::mutex lock;  // the list, and the thread's state
  std::set<AudioStream*> live;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;
};

AudioKit::AudioKit()
    : samples_(std::make_unique<SampleList>()), streams_(std::make_unique<Streams>()) {}

AudioKit::~AudioKit() {
  close();
}

bool AudioKit::initialise(int rate, int voices, std::string& cause) {
  if (mixer_) {
    cause = "the audio kit is already initialised";
    return false;
  }
  // A voice's index has to fit the low 12 bits of its handle, which caps the count at (1 << 12) -
  // 1 = 4095.
  if (rate < 8000 || rate > 192000 || voices < 1 || voices > (1 << kVoiceIndexBits) - 1) {
    cause = "unsupported rate or voice count";
    return false;
  }
  // Built in a local and moved into the kit only once the output is settled on, so a failed open
  // leaves mixer_ null and initialise can be tried again. The move leaves the Mixer object at its
  // address, so the reference a device or the opening thread holds stays good.
  auto mixer = std::make_unique<Mixer>(rate, voices);
  std::unique_ptr<AudioDevice> device;
  switch (output_) {
    case AudioOutput::System:
      device = openSystemAudio(*mixer, cause);
      if (!device) return false;
      break;
    case AudioOutput::SystemElseSilent:
      opening_ = openSystemAudioInBackground(*mixer);
      break;
    case AudioOutput::Silent:
      device = openSilentAudio(*mixer);
      break;
    case AudioOutput::Driven:
      break;
  }
  rate_ = rate;
  mixer_ = std::move(mixer);
  device_ = std::move(device);
  // A driven mix decodes its streams itself as it goes: a thread filling them at the machine's
  // pace would make the mix depend on how fast the machine runs.
  if (output_ != AudioOutput::Driven) startStreaming();
  return true;
}

void AudioKit::settleOutput() {
  if (!opening_.valid()) return;
  // Blocks until the open ends. get() also leaves the future invalid, so later calls return at
  // once.
  OpenedAudio o = opening_.get();
  if (o.device) {
    output_ = AudioOutput::System;
    device_ = std::move(o.device);
    return;
  }
  output_ = AudioOutput::Silent;
  device_ = openSilentAudio(*mixer_);
  if (fallbackReport_) fallbackReport_(o.cause);
}

void AudioKit::startStreaming() {
  streams_->stopping = false;
  streams_->thread = std::thread([this] {
    // Held for a whole round of top-ups and let go only while waiting, so the list can't change
    // under the loop; opening or closing a stream waits for the round to end.
    std::unique_lock<std::mutex> hold(streams_->lock);
    while (!streams_->stopping) {
      for (AudioStream* s : streams_->live) {
        std::lock_guard<std::mutex> one(s->lock);
        s->fill();
      }
      // With nothing to stream the thread sleeps until a stream comes or the kit closes,
      // rather than waking 200 times a second for nothing.
      if (streams_->live.empty()) {
        streams_->wake.wait(hold, [this] { return streams_->stopping || !streams_->live.empty(); });
      } else {
        // Only stopping ends this wait early. A stream added meanwhile is reached within about 5
        // ms, and playStream fills the ring itself before it starts the voice.
        streams_->wake.wait_for(hold, std::chrono::milliseconds(5),
                                [this] { return streams_->stopping; });
      }
    }
  });
}

// Does nothing when no thread runs, as with the driven output or on a second close. The lock must
// be released before the join, because the thread needs it to leave its wait.
void AudioKit::stopStreaming() {
  if (!streams_->thread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(streams_->lock);
    streams_->stopping = true;
  }
  streams_->wake.notify_all();
  streams_->thread.join();
}

int AudioKit::voiceCount() const {
  return mixer_ ? mixer_->voiceCount() : 0;
}

// The order matters: the streaming thread ends first, so the streams can be deleted without their
// locks; the device goes before the mixer it renders from, and the samples go last. The CD stream
// is in the live list too, so cd_ is only cleared.
void AudioKit::close() {
  stopStreaming();
  if (opening_.valid()) opening_.get();  // an output still opening is closed as it opens
  device_.reset();                       // no render runs after this
  for (AudioStream* s : streams_->live) delete s;
  streams_->live.clear();
  cd_ = nullptr;
  mixer_.reset();
  for (AudioSample* s : samples_->live) delete s;
  samples_->live.clear();
  rate_ = 0;
}

bool AudioKit::owns(const AudioSample* sample) const {
  return sample && samples_->live.count(const_cast<AudioSample*>(sample)) != 0;
}

// A stereo sound keeps its channels as they are, a mono one starts in the middle at 128, and the
// frequency is the sound's own rate. Priority 255 is one below that of streams.
static AudioSample* makeSample(DecodedSound&& sound) {
  auto* s = new AudioSample;
  s->defaults.frequency = sound.rate;
  s->defaults.volume = 255;
  s->defaults.pan = sound.channels == 2 ? kPanStereo : 128;
  s->defaults.priority = 255;
  s->sound = std::move(sound);
  return s;
}

AudioSample* AudioKit::loadSample(const std::string& path, std::string& cause) {
  if (!mixer_) {
    cause = "the audio kit is not initialised";
    return nullptr;
  }
  DecodedSound sound;
  if (!decodeSoundFile(path, sound, cause)) return nullptr;
  AudioSample* s = makeSample(std::move(sound));
  samples_->live.insert(s);
  return s;
}

AudioSample* AudioKit::loadSample(const void* data, size_t size, std::string& cause) {
  if (!mixer_) {
    cause = "the audio kit is not initialised";
    return nullptr;
  }
  DecodedSound sound;
  if (!decodeSoundMemory(data, size, sound, cause)) return nullptr;
  AudioSample* s = makeSample(std::move(sound));
  samples_->live.insert(s);
  return s;
}

void AudioKit::freeSample(AudioSample* sample) {
  if (!owns(sample)) return;
  // Voices read the sample's data, so they are stopped before it is deleted.
  if (mixer_) mixer_->stopOwner(sample);
  samples_->live.erase(sample);
  delete sample;
}

SampleDefaults AudioKit::sampleDefaults(const AudioSample* sample) const {
  return owns(sample) ? sample->defaults : SampleDefaults{};
}

// As only values above 0 are taken, a volume or pan of 0 can't be stored here, nor can kPanStereo
// (-1) be put back once a pan has replaced it.
void AudioKit::setSampleDefaults(AudioSample* sample, int frequency, int volume, int pan,
                                 int priority) {
  if (!owns(sample)) return;
  SampleDefaults& d = sample->defaults;
  if (frequency > 0) d.frequency = frequency;
  if (volume > 0) d.volume = volume;
  if (pan > 0) d.pan = pan;
  if (priority > 0) d.priority = priority;
}

void AudioKit::setSampleLoop(AudioSample* sample, bool loop) {
  if (owns(sample)) sample->loop = loop;
}

// The output is settled first, so the play has something to drive it. The defaults are read now,
// so changing them later affects only later plays; owner is what freeSample stops voices by.
VoiceHandle AudioKit::playSample(AudioSample* sample) {
  if (!mixer_ || !owns(sample)) return kNoVoice;
  settleOutput();
  VoiceStart start;
  start.pcm = sample->sound.pcm.data();
  start.channels = sample->sound.channels;
  start.frames = sample->sound.frames;
  start.loop = sample->loop;
  start.frequency = sample->defaults.frequency;
  start.volume = sample->defaults.volume;
  start.pan = sample->defaults.pan;
  start.priority = sample->defaults.priority;
  start.owner = sample;
  return mixer_->start(start);
}

void AudioKit::stopVoice(VoiceHandle voice) {
  if (mixer_) mixer_->stop(voice);
}

void AudioKit::setVoicePaused(VoiceHandle voice, bool paused) {
  if (mixer_) mixer_->setPaused(voice, paused);
}

void AudioKit::setVoiceFrequency(VoiceHandle voice, int frequency) {
  if (mixer_) mixer_->setFrequency(voice, frequency);
}

void AudioKit::setVoiceVolume(VoiceHandle voice, int volume) {
  if (mixer_) mixer_->setVolume(voice, volume);
}

void AudioKit::setVoicePan(VoiceHandle voice, int pan) {
  if (mixer_) mixer_->setPan(voice, pan);
}

bool AudioKit::isPlaying(VoiceHandle voice) const {
  return mixer_ && mixer_->playing(voice);
}

// Takes the stream over from the unique_ptr: from here the live list owns it, and closeStream or
// close deletes it.
AudioStream* AudioKit::adoptStream(std::unique_ptr<AudioStream> stream) {
  AudioStream* s = stream.release();
  {
    std::lock_guard<std::mutex> hold(streams_->lock);
    streams_->live.insert(s);
  }
  streams_->wake.notify_all();  // the streaming thread may be asleep with nothing to fill
  return s;
}

// The lock is released before the caller uses the answer, so the answer holds only while no other
// thread closes the stream.
bool AudioKit::ownsStream(const AudioStream* stream) const {
  std::lock_guard<std::mutex> hold(streams_->lock);
  return stream && streams_->live.count(const_cast<AudioStream*>(stream)) != 0;
}

static bool endsWithRaw(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can give for non-ASCII bytes.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return tail == ".raw";
}

AudioStream* AudioKit::openStream(const std::string& path, std::string& cause) {
  if (!mixer_) {
    cause = "the audio kit is not initialised";
    return nullptr;
  }
  auto decoder = openStreamDecoder(path, endsWithRaw(path), cause);
  if (!decoder) return nullptr;
  return adoptStream(std::make_unique<AudioStream>(std::move(decoder), false));
}

AudioStream* AudioKit::loadSong(const std::string& path, std::string& cause) {
  if (!mixer_) {
    cause = "the audio kit is not initialised";
    return nullptr;
  }
  auto decoder = openSongDecoder(path, rate_, cause);
  if (!decoder) return nullptr;
  return adoptStream(std::make_unique<AudioStream>(std::move(decoder), true));
}

VoiceHandle AudioKit::playStream(AudioStream* s) {
  if (!mixer_ || !ownsStream(s)) return kNoVoice;
  settleOutput();
  mixer_->stopOwner(s);  // from here on the mixer leaves the ring alone
  {
    // Keeps the streaming thread out while decoder and ring go back to the start. The ended flag
    // must be cleared before fill(), which would otherwise do nothing, and filling here gives the
    // voice sound from its first frame.
    std::lock_guard<std::mutex> hold(s->lock);
    s->decoder->rewind();
    s->ring.reset();
    s->ended = false;
    s->fill();
  }
  VoiceStart start;
  start.ring = &s->ring;
  start.frequency = s->decoder->rate();
  // Brings 0..256 to the voice's 0..255: 256 gives 255, 128 gives 127.
  start.volume = s->song ? s->songVolume * 255 / 256 : 255;
  start.pan = s->ring.channels() == 2 ? kPanStereo : 128;
  start.priority = 256;
  start.owner = s;
  s->voice = mixer_->start(start);
  return s->voice;
}

void AudioKit::stopStream(AudioStream* s) {
  if (mixer_ && ownsStream(s)) mixer_->stop(s->voice);
}

void AudioKit::setStreamPaused(AudioStream* s, bool paused) {
  if (mixer_ && ownsStream(s)) mixer_->setPaused(s->voice, paused);
}

bool AudioKit::streamPlaying(const AudioStream* s) const {
  return mixer_ && ownsStream(s) && mixer_->playing(s->voice);
}

void AudioKit::setSongVolume(AudioStream* s, int volume) {
  if (!ownsStream(s)) return;
  s->songVolume = std::clamp(volume, 0, 256);
  if (mixer_) mixer_->setVolume(s->voice, s->songVolume * 255 / 256);
}

// First the mixer lets go of the ring, then the stream leaves the list under the lock, which waits
// out a round of top-ups. After that neither thread reaches it and it can be deleted.
void AudioKit::closeStream(AudioStream* s) {
  if (!ownsStream(s)) return;
  if (mixer_) mixer_->stopOwner(s);
  {
    std::lock_guard<std::mutex> hold(streams_->lock);  // the streaming thread is not in it
    streams_->live.erase(s);
  }
  delete s;
}

void AudioKit::fillStreams() {
  std::lock_guard<std::mutex> hold(streams_->lock);
  for (AudioStream* s : streams_->live) {
    std::lock_guard<std::mutex> one(s->lock);
    s->fill();
  }
}

// One device name for every kit in the process, so it has a lock of its own.
static std::mutex gCdDeviceLock;
static std::string gCdDevice;

void AudioKit::setCdDevice(const std::string& device) {
  std::lock_guard<std::mutex> hold(gCdDeviceLock);
  gCdDevice = device;
}

void AudioKit::cdStop() {
  stopStream(cd_);
}

// Values other than 0 and 2 count as 1. The mode is handed over when a track's decoder is opened,
// so a change applies from the next cdPlayTrack.
void AudioKit::cdSetPlayMode(int mode) {
  cdMode_ = mode == 0 || mode == 2 ? mode : 1;
}

void AudioKit::cdPlayTrack(int track) {
  if (!mixer_) return;
  // The old track is closed before the new one is opened, so when that open fails nothing plays
  // and cd_ stays null, which the other CD calls accept.
  closeStream(cd_);
  cd_ = nullptr;
  std::string device;
  {
    std::lock_guard<std::mutex> hold(gCdDeviceLock);
    device = gCdDevice;
  }
  std::string cause;
  auto decoder = openCdDecoder(device, track & 0xFF, cdMode_, cause);
  if (!decoder) return;
  cd_ = adoptStream(std::make_unique<AudioStream>(std::move(decoder), false));
  // playStream starts a stream that is not a song at full volume, so the CD volume is set right
  // after.
  if (playStream(cd_) >= 0) mixer_->setVolume(cd_->voice, cdVolume_);
}

void AudioKit::cdSetPaused(bool paused) {
  setStreamPaused(cd_, paused);
}

void AudioKit::cdSetVolume(int volume) {
  cdVolume_ = std::clamp(volume, 0, 255);
  if (mixer_ && ownsStream(cd_)) mixer_->setVolume(cd_->voice, cdVolume_);
}

bool AudioKit::cdPlaying() const {
  return streamPlaying(cd_);
}

// At 44,100 Hz a voice at kMaxFrequency takes 1,411,200 / 44,100 = 32 ring frames per output
// frame, 34 with the margin; half the ring is 8192, and 8192 / 34 gives 240 frames. A lower mix
// rate gives a shorter stretch.
int AudioKit::drivenStretch() const {
  const int framesPerFrame = kMaxFrequency / rate_ + 2;  // whole step, fraction, first frame
  return std::max(1, AudioStream::kRingFrames / 2 / framesPerFrame);
}

bool AudioKit::render(int16_t* out, int frames) {
  if (!mixer_ || output_ != AudioOutput::Driven || device_ || frames < 0) return false;
  while (frames > 0) {
    int n = frames;
    // Asked again on each turn: once no stream is playing, the rest goes in one piece. The rings
    // are filled before each stretch, so the mix finds its frames there.
    if (mixer_->streaming()) {
      n = std::min(n, drivenStretch());
      fillStreams();
    }
    mixer_->render(out, n);
    out += 2 * static_cast<ptrdiff_t>(n);
    frames -= n;
  }
  return true;
}

// Uses the same stretches and top-ups as render, so streams are decoded in the same steps whether
// the frames are mixed or only passed.
bool AudioKit::pass(uint64_t frames) {
  if (!mixer_ || output_ != AudioOutput::Driven || device_) return false;
  while (frames > 0) {
    uint64_t n = frames;
    if (mixer_->streaming()) {
      n = std::min<uint64_t>(n, static_cast<uint64_t>(drivenStretch()));
      fillStreams();
    }
    mixer_->pass(n);
    frames -= n;
  }
  return true;
}

uint64_t AudioKit::framesRendered() const {
  return mixer_ ? mixer_->framesRendered() : 0;
}

}  // namespace kx::platform
