// AudioDriver: opening the kit (with the silent fallback), the sound set, the channel list and
// the recycling pool, and the closing order: channels last first, then sounds, then the kit.
#include "audio/audio_driver.h"

#include <cstdio>

#include "platform/system/outside_world.h"
#include "runtime/low_arena.h"

namespace kx {

std::unique_ptr<HostDevice> AudioDriver::open(HostSystem& host, std::string& cause) {
  auto kit = std::make_unique<platform::AudioKit>();
  // A run on a clock of its own mixes in that clock's time, into no device. Otherwise the
  // system's device opens beside the program, which goes on loading its sounds meanwhile; the
  // first play waits for it, and without one the silent output plays.
  auto noOutput = [](const std::string& failure) {
    std::fprintf(stderr, "kestrix: no sound output (%s); sounds play silently\n", failure.c_str());
  };
  kit->selectOutput(platform::clock().realTime() ? platform::AudioOutput::SystemElseSilent
                                                 : platform::AudioOutput::Driven);
  kit->setFallbackReport(noOutput);
  if (!kit->initialise(kRate, kVoices, cause)) return nullptr;
  return std::make_unique<AudioDriver>(host, std::move(kit));
}

AudioDriver::AudioDriver(HostSystem& host, std::unique_ptr<platform::AudioKit> kit)
    : host_(host), kit_(std::move(kit)), mixStart_(platform::untapedNow()) {
  cd_ = lowNew<CDChannel>(*kit_);
  adopt(cd_);
}

AudioDriver::~AudioDriver() {
  for (auto it = channels_.rbegin(); it != channels_.rend(); ++it) lowDelete(*it);
  channels_.clear();
  channelSet_.clear();
  cd_ = nullptr;
  while (!sounds_.empty()) free_sound(*sounds_.begin());
  pool_.clear();
  music_.clear();
  kit_->close();
}

Sound* AudioDriver::load_sound(std::string_view name, std::string& cause) {
  platform::AudioSample* sample = kit_->loadSample(std::string(name), cause);
  if (!sample) return nullptr;
  const platform::SampleDefaults d = kit_->sampleDefaults(sample);
  Sound* sound = lowNew<Sound>();
  sound->owner = this;
  sound->clean = true;
  sound->frequency = d.frequency;
  sound->volume = d.volume;
  sound->pan = d.pan;
  sound->priority = d.priority;
  sound->sample = sample;
  sounds_.insert(sound);
  return sound;
}

void AudioDriver::free_sound(Sound* sound) {
  if (!sounds_.erase(sound)) return;
  advance();
  kit_->freeSample(sound->sample);
  lowDelete(sound);
}

Sound* AudioDriver::find_sound(Sound* sound) const {
  return sounds_.count(sound) ? sound : nullptr;
}

SoundChannel* AudioDriver::play_sound(Sound& sound) {
  if (!sound.clean) {
    kit_->setSampleDefaults(sound.sample, sound.frequency, sound.volume, sound.pan, sound.priority);
    sound.clean = true;
  }
  return play_sample(sound.sample);
}

void AudioDriver::advance() {
  if (kit_->output() != platform::AudioOutput::Driven || !kit_->initialised()) return;
  // The clock is read outside the recording: the mix follows the run's time, it is not a value
  // the program reads.
  const int64_t elapsed = (platform::untapedNow() - mixStart_).count();
  if (elapsed <= 0) return;
  const uint64_t due = static_cast<uint64_t>(elapsed / 1'000'000'000) * kRate +
                       static_cast<uint64_t>(elapsed % 1'000'000'000) * kRate / 1'000'000'000;
  // Nobody hears a driven mix: the plays are moved on without mixing them.
  const uint64_t done = kit_->framesRendered();
  if (done < due) kit_->pass(due - done);
}

SoundChannel* AudioDriver::play_sample(platform::AudioSample* sample) {
  advance();
  const platform::VoiceHandle voice = kit_->playSample(sample);
  if (voice < 0) return nullptr;
  SoundChannel* chosen = nullptr;
  for (SoundChannel* c : pool_)
    if (!c->playing()) {
      chosen = c;
      break;
    }
  if (!chosen) {
    chosen = lowNew<SoundChannel>(*kit_);
    pool_.push_back(chosen);
    adopt(chosen);
  }
  chosen->setVoice(voice);
  return chosen;
}

Channel* AudioDriver::play_music(const std::string& name, std::string& cause) {
  advance();
  if (auto it = music_.find(name); it != music_.end()) {
    it->second->restart();
    return it->second;
  }
  bool streamed = false;
  for (const char* ext : {".raw", ".wav", ".mp2", ".mp3", ".wma", ".asf"})
    if (name.find(ext) != std::string::npos) streamed = true;
  RestartableChannel* channel = nullptr;
  if (streamed) {
    platform::AudioStream* stream = kit_->openStream(name, cause);
    if (!stream) return nullptr;
    channel = lowNew<StreamChannel>(*kit_, stream);
  } else {
    platform::AudioStream* song = kit_->loadSong(name, cause);
    if (!song) return nullptr;
    channel = lowNew<MusicChannel>(*kit_, song);
  }
  channel->restart();
  adopt(channel);
  music_[name] = channel;
  return channel;
}

CDChannel* AudioDriver::play_cd_track(int32_t track, int32_t mode) {
  advance();
  cd_->stop();
  kit_->cdSetPlayMode(mode == 2 ? 2 : mode == 3 ? 0 : 1);
  kit_->cdPlayTrack(track & 0xFF);
  return cd_;
}

Channel* AudioDriver::find_channel(Channel* channel) const {
  return channelSet_.count(channel) ? channel : nullptr;
}

void AudioDriver::adopt(Channel* channel) {
  channels_.push_back(channel);
  channelSet_.insert(channel);
}

}  // namespace kx
