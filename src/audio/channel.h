// Channel: what the program holds for something playing (a sound's voice, and the music and CD
// channels built on the same operations). The handle is the Channel's address; every Channel
// lives until its AudioDriver closes.
#pragma once

#include <cstdint>

#include "platform/audio/audio_kit.h"

namespace kx {

class Channel {
 public:
  virtual ~Channel() = default;
  virtual void stop() = 0;
  virtual void set_paused(bool paused) = 0;
  virtual void set_pitch(int32_t hertz) = 0;
  virtual void set_volume(float volume) = 0;
  virtual void set_pan(float pan) = 0;
  virtual bool playing() = 0;
};

// A sound's play on a kit voice. The voice handle names one play, so once the voice has gone
// to another play the channel reads as not playing and its operations do nothing, until
// PlaySound hands the channel out again with a new voice.
class SoundChannel final : public Channel {
 public:
  explicit SoundChannel(platform::AudioKit& kit) : kit_(kit) {}
  void stop() override;
  void set_paused(bool paused) override;
  void set_pitch(int32_t hertz) override;
  void set_volume(float volume) override;
  void set_pan(float pan) override;
  bool playing() override;

  platform::VoiceHandle voice() const { return voice_; }
  void setVoice(platform::VoiceHandle voice) { voice_ = voice; }

 private:
  platform::AudioKit& kit_;
  platform::VoiceHandle voice_ = platform::kNoVoice;
};

// A channel playing a file from its start: a stream or a song. restart plays it again.
class RestartableChannel : public Channel {
 public:
  virtual void restart() = 0;
};

// A sound file decoded while it plays, on a kit voice: pitch, volume and pan act on the voice.
// The stream is owned and closed with the channel.
class StreamChannel final : public RestartableChannel {
 public:
  StreamChannel(platform::AudioKit& kit, platform::AudioStream* stream)
      : kit_(kit), stream_(stream) {}
  ~StreamChannel() override;
  void stop() override;
  void set_paused(bool paused) override;
  void set_pitch(int32_t hertz) override;
  void set_volume(float volume) override;
  void set_pan(float pan) override;
  bool playing() override;
  void restart() override;  // stop, then play from the start on any free voice

  platform::VoiceHandle voice() const { return voice_; }

 private:
  platform::AudioKit& kit_;
  platform::AudioStream* stream_;
  platform::VoiceHandle voice_ = platform::kNoVoice;
};

// A module or MIDI song rendered into the mix: pitch and pan do nothing; volume is the song's.
// The song is owned and freed with the channel.
class MusicChannel final : public RestartableChannel {
 public:
  MusicChannel(platform::AudioKit& kit, platform::AudioStream* song) : kit_(kit), song_(song) {}
  ~MusicChannel() override;
  void stop() override;
  void set_paused(bool paused) override;
  void set_pitch(int32_t) override {}
  void set_volume(float volume) override;
  void set_pan(float) override {}
  bool playing() override;
  void restart() override;  // plays the song from its start

 private:
  platform::AudioKit& kit_;
  platform::AudioStream* song_;
};

// The CD audio of the kit: one per AudioDriver. Pitch and pan do nothing; it always reads as
// playing, with or without a disc.
class CDChannel final : public Channel {
 public:
  explicit CDChannel(platform::AudioKit& kit) : kit_(kit) {}
  void stop() override { kit_.cdStop(); }
  void set_paused(bool paused) override { kit_.cdSetPaused(paused); }
  void set_pitch(int32_t) override {}
  void set_volume(float volume) override;
  void set_pan(float) override {}
  bool playing() override { return true; }

 private:
  platform::AudioKit& kit_;
};

}  // namespace kx
