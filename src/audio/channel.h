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

}  // namespace kx
