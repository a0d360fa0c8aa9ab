// AudioDriver: the host's audio device over the audio kit. It keeps the live Sounds, every
// Channel it ever made (in creation order) and the pool of SoundChannels that PlaySound
// recycles; closing it destroys them all and closes the kit.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "audio/channel.h"
#include "audio/sound.h"
#include "host/host_device.h"
#include "platform/audio/audio_kit.h"

namespace kx {

class HostSystem;

class AudioDriver final : public HostDevice {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kVoices = 32;

  // The device maker: initialises the kit at 44,100 Hz with 32 voices on the system's output,
  // which opens while the program goes on and is waited for at the first play; else (saying so
  // once on standard error, at that play) on the silent output. Never fails while the kit can
  // run at all.
  static std::unique_ptr<HostDevice> open(HostSystem& host, std::string& cause);

  AudioDriver(HostSystem& host, std::unique_ptr<platform::AudioKit> kit);
  ~AudioDriver() override;
  AudioDriver(const AudioDriver&) = delete;
  AudioDriver& operator=(const AudioDriver&) = delete;

  // Loads a file as a sample; null with the reason in cause when the kit cannot load it.
  Sound* load_sound(std::string_view name, std::string& cause);
  // Frees a Sound of the set (stopping its voices); anything else is ignored.
  void free_sound(Sound* sound);
  // The Sound if it is in the sound set, else null.
  Sound* find_sound(Sound* sound) const;
  // Sends changed settings to the kit's defaults, then plays the sample on a free voice.
  SoundChannel* play_sound(Sound& sound);
  // Plays a kit sample on a free voice; the first pool channel that is not playing (else a new
  // one) takes the voice. Null when the kit gives no voice.
  SoundChannel* play_sample(platform::AudioSample* sample);
  // Plays a file as music: the same name again restarts its channel; a name containing
  // ".raw", ".wav", ".mp2", ".mp3", ".wma" or ".asf" (exact case) is streamed, any other is
  // loaded as a song (a module, a MIDI file, or a sound file of any format a stream plays).
  // Null with the reason in cause when the file cannot be opened (nothing is kept for it).
  Channel* play_music(const std::string& name, std::string& cause);
  // Plays a CD track: mode 2 repeats it, 3 goes on through the following tracks, any other
  // plays it once. Returns the CD channel whether or not anything plays.
  CDChannel* play_cd_track(int32_t track, int32_t mode);
  CDChannel* cdChannel() { return cd_; }
  // The Channel if this driver made it, else null.
  Channel* find_channel(Channel* channel) const;

  platform::AudioKit& kit() { return *kit_; }
  HostSystem& host() { return host_; }
  size_t soundCount() const { return sounds_.size(); }
  size_t channelCount() const { return channels_.size(); }

  // With the driven output (a clock that is not the machine's: virtual time, a replay) moves
  // the mix on to the run's present time, so voices start and end when the clock says; nothing
  // on the other outputs, which play in real time. Every command that changes or asks about what
  // plays calls it first, so the change lands at the moment the program made it.
  void advance();

 private:
  void adopt(Channel* channel);  // appends to the channel list

  HostSystem& host_;
  std::unique_ptr<platform::AudioKit> kit_;
  CDChannel* cd_ = nullptr;
  std::vector<Channel*> channels_;  // every Channel, in creation order (the CD channel first)
  std::unordered_set<Channel*> channelSet_;
  std::vector<SoundChannel*> pool_;  // every SoundChannel, in creation order
  std::set<Sound*> sounds_;
  std::map<std::string, RestartableChannel*> music_;  // by the exact name given
  std::chrono::nanoseconds mixStart_{};               // clock time of the mix's first frame
};

}  // namespace kx
