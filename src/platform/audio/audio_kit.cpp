// The audio kit: owns the mixer, the output that drives it and the loaded samples; samples keep
// their play defaults and loop mode, which each play copies onto its voice.
#include "platform/audio/audio_kit.h"

#include <set>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sample_decoder.h"

namespace kx::platform {

class AudioSample {
 public:
  DecodedSound sound;
  SampleDefaults defaults;
  bool loop = false;
};

struct AudioKit::SampleList {
  std::set<AudioSample*> live;
};

AudioKit::AudioKit() : samples_(std::make_unique<SampleList>()) {}

AudioKit::~AudioKit() {
  close();
}

bool AudioKit::initialise(int rate, int voices, std::string& cause) {
  if (mixer_) {
    cause = "the audio kit is already initialised";
    return false;
  }
  if (rate < 8000 || rate > 192000 || voices < 1 || voices > (1 << kVoiceIndexBits) - 1) {
    cause = "unsupported rate or voice count";
    return false;
  }
  auto mixer = std::make_unique<Mixer>(rate, voices);
  std::unique_ptr<AudioDevice> device;
  switch (output_) {
    case AudioOutput::System:
      device = openSystemAudio(*mixer, cause);
      if (!device) return false;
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
  return true;
}

int AudioKit::voiceCount() const {
  return mixer_ ? mixer_->voiceCount() : 0;
}

void AudioKit::close() {
  device_.reset();  // no render runs after this
  mixer_.reset();
  for (AudioSample* s : samples_->live) delete s;
  samples_->live.clear();
  rate_ = 0;
}

bool AudioKit::owns(const AudioSample* sample) const {
  return sample && samples_->live.count(const_cast<AudioSample*>(sample)) != 0;
}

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
  if (mixer_) mixer_->stopOwner(sample);
  samples_->live.erase(sample);
  delete sample;
}

SampleDefaults AudioKit::sampleDefaults(const AudioSample* sample) const {
  return owns(sample) ? sample->defaults : SampleDefaults{};
}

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

VoiceHandle AudioKit::playSample(AudioSample* sample) {
  if (!mixer_ || !owns(sample)) return kNoVoice;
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

bool AudioKit::render(int16_t* out, int frames) {
  if (!mixer_ || output_ != AudioOutput::Driven || device_ || frames < 0) return false;
  mixer_->render(out, frames);
  return true;
}

uint64_t AudioKit::framesRendered() const {
  return mixer_ ? mixer_->framesRendered() : 0;
}

}  // namespace kx::platform
