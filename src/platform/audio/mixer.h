// The software mixer: a fixed set of voices, each playing 16-bit PCM (mono or stereo) at its own
// frequency (linear interpolation), volume and pan, rendered into 16-bit stereo on request by
// whichever output drives it. Each voice has its own lock, held only while that voice is updated
// or mixed, so the program thread never waits on a whole render.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/audio/audio_kit.h"

namespace kx::platform {

class StreamRing;

// What a voice plays: frames of interleaved 16-bit PCM that stay valid while the voice may play
// them (the owner stops its voices before freeing the data), or the frames a stream ring
// receives (the play ends when the ring is drained after its producer ended).
struct VoiceStart {
  const int16_t* pcm = nullptr;
  int channels = 1;  // 1 or 2
  int64_t frames = 0;
  bool loop = false;
  int frequency = 44100;
  int volume = 255;
  int pan = 128;  // or kPanStereo
  int priority = 0;
  const void* owner = nullptr;  // identifies the data, for stopOwner
  StreamRing* ring = nullptr;   // instead of pcm and frames; channels from the ring
};

class Mixer {
 public:
  Mixer(int rate, int voices);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int rate() const { return rate_; }
  int voiceCount() const { return count_; }

  // Starts a play on a free voice, or on a voice taken from a play of lower or equal priority
  // (lowest first, then the oldest). kNoVoice when none can be had or the start is empty.
  VoiceHandle start(const VoiceStart& what);
  void stop(VoiceHandle voice);
  void setPaused(VoiceHandle voice, bool paused);
  void setFrequency(VoiceHandle voice, int frequency);
  void setVolume(VoiceHandle voice, int volume);
  void setPan(VoiceHandle voice, int pan);
  bool playing(VoiceHandle voice) const;
  // Stops every voice playing data of this owner. When it returns, no render uses that data.
  void stopOwner(const void* owner);

  // Renders `frames` frames of interleaved 16-bit stereo into out. Called by one thread at a
  // time (the output's); allocates nothing.
  void render(int16_t* out, int frames);
  // Moves every play on by `frames` frames exactly as render would, for an output that nobody
  // hears: a play of a sample is moved by arithmetic (ten hours of a loop cost what a
  // millisecond does), a stream play takes its frames from its ring without mixing them. Called
  // as render is.
  void pass(uint64_t frames);
  // True while some play is taking frames from a stream ring (active, not paused): a pass or
  // render then drains rings that must be topped up as it goes.
  bool streaming() const;
  uint64_t framesRendered() const { return rendered_.load(std::memory_order_acquire); }
  // True while no voice holds a play (playing or paused): a render would give silence.
  bool idle() const;
  // Called on the starting thread in every start: with false before the play takes a voice (an
  // output that stops mixing while idle brings its position up to now there), with true once
  // a voice holds it. Set and cleared by the output that drives the mixer, on the thread that
  // starts plays.
  void setStartHook(std::function<void(bool started)> hook) { startHook_ = std::move(hook); }

  static constexpr int kBlockFrames = 256;  // frames mixed per pass over the voices

 private:
  struct Voice;
  Voice* find(VoiceHandle voice) const;  // the voice a handle's index names, or null
  // Runs op on the voice under its lock when the handle names the voice's current play.
  template <class Op>
  void onPlay(VoiceHandle voice, Op op) const;
  static void updateGains(Voice& v);
  static void mixVoice(Voice& v, int32_t* acc, int frames);
  // With kOut false nothing is mixed (acc is unused): the play only moves on.
  template <bool kOut>
  static void mixStream(Voice& v, int32_t* acc, int frames);
  static void passSample(Voice& v, uint64_t frames);

  int rate_;
  int count_;
  std::unique_ptr<Voice[]> voices_;
  uint64_t starts_ = 0;  // start sequence, for "oldest"; program thread only
  std::unique_ptr<int32_t[]> acc_;
  std::atomic<uint64_t> rendered_{0};
  std::function<void(bool)> startHook_;
};

}  // namespace kx::platform
