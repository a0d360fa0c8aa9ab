// The software mixer: voice allocation and stealing, play counters in voice handles, per-voice
// parameter updates under the voice's own lock, and the resampling mix into 16-bit stereo.
#include "platform/audio/mixer.h"

#include "platform/audio/pcm_stream.h"

#include <algorithm>
#include <cstring>

namespace kx::platform {

namespace {

constexpr uint32_t kIndexMask = (1u << kVoiceIndexBits) - 1;
constexpr uint32_t kCounterMask = (1u << (31 - kVoiceIndexBits)) - 1;  // handles stay positive
constexpr int kGainOne = 1 << 14;                                      // gains are Q14

int clampByte(int v) {
  return std::clamp(v, 0, 255);
}

}  // namespace

struct Mixer::Voice {
  mutable std::mutex lock;
  uint32_t counter = 0;  // play counter of the current (or last) play
  bool active = false;
  bool paused = false;
  bool loop = false;
  const int16_t* pcm = nullptr;
  int channels = 1;
  int64_t frames = 0;
  const void* owner = nullptr;
  uint64_t pos = 0;   // 32.32 fixed-point frame position
  uint64_t step = 0;  // 32.32 frames per output frame
  int rate = 44100;   // the output rate, for the step
  int volume = 255;
  int pan = 128;
  int priority = 0;
  int32_t gainLeft = 0, gainRight = 0;  // Q14
  uint64_t sequence = 0;                // when the play started
  StreamRing* ring = nullptr;           // a stream play's source
  bool primed = false;                  // cur and next hold the stream's first frames
  bool tail = false;                    // the ring is drained: next repeats the last frame
  int16_t cur[2] = {0, 0}, next[2] = {0, 0};
};

Mixer::Mixer(int rate, int voices)
    : rate_(rate), count_(voices), voices_(new Voice[voices]), acc_(new int32_t[2 * kBlockFrames]) {
  for (int i = 0; i < voices; ++i) voices_[i].rate = rate;
}

Mixer::~Mixer() = default;

Mixer::Voice* Mixer::find(VoiceHandle voice) const {
  if (voice < 0) return nullptr;
  uint32_t index = static_cast<uint32_t>(voice) & kIndexMask;
  if (index >= static_cast<uint32_t>(count_)) return nullptr;
  return &voices_[index];
}

// Mono plays cross-fade between the sides (centre is half on each); stereo plays keep both
// channels at full volume with pan -1 and otherwise turn the far side down towards the pan.
void Mixer::updateGains(Voice& v) {
  int64_t vol = v.volume;
  if (v.channels == 1) {
    v.gainLeft = static_cast<int32_t>(vol * (255 - v.pan) * kGainOne / (255 * 255));
    v.gainRight = static_cast<int32_t>(vol * v.pan * kGainOne / (255 * 255));
  } else if (v.pan == kPanStereo) {
    v.gainLeft = v.gainRight = static_cast<int32_t>(vol * kGainOne / 255);
  } else {
    int64_t left = std::min(2 * (255 - v.pan), 255);
    int64_t right = std::min(2 * v.pan, 255);
    v.gainLeft = static_cast<int32_t>(vol * left * kGainOne / (255 * 255));
    v.gainRight = static_cast<int32_t>(vol * right * kGainOne / (255 * 255));
  }
}

static uint64_t stepFor(int frequency, int rate) {
  return (static_cast<uint64_t>(frequency) << 32) / static_cast<uint64_t>(rate);
}

bool Mixer::idle() const {
  for (int i = 0; i < count_; ++i) {
    std::lock_guard<std::mutex> hold(voices_[i].lock);
    if (voices_[i].active) return false;
  }
  return true;
}

VoiceHandle Mixer::start(const VoiceStart& what) {
  if (startHook_) startHook_(false);
  const int channels = what.ring ? what.ring->channels() : what.channels;
  if (channels != 1 && channels != 2) return kNoVoice;
  if (!what.ring && (!what.pcm || what.frames <= 0)) return kNoVoice;
  // A free voice first; else the lowest priority, oldest play not above the new one.
  int chosen = -1;
  int victim = -1;
  int victimPriority = 0;
  uint64_t victimSequence = 0;
  for (int i = 0; i < count_ && chosen < 0; ++i) {
    Voice& v = voices_[i];
    std::lock_guard<std::mutex> hold(v.lock);
    if (!v.active) {
      chosen = i;
    } else if (v.priority <= what.priority &&
               (victim < 0 || v.priority < victimPriority ||
                (v.priority == victimPriority && v.sequence < victimSequence))) {
      victim = i;
      victimPriority = v.priority;
      victimSequence = v.sequence;
    }
  }
  if (chosen < 0) chosen = victim;
  if (chosen < 0) return kNoVoice;

  VoiceHandle handle;
  {
    Voice& v = voices_[chosen];
    std::lock_guard<std::mutex> hold(v.lock);
    v.counter = (v.counter + 1) & kCounterMask;
    if (v.counter == 0) v.counter = 1;
    v.active = true;
    v.paused = false;
    v.loop = what.loop;
    v.pcm = what.pcm;
    v.channels = channels;
    v.frames = what.frames;
    v.ring = what.ring;
    v.primed = false;
    v.owner = what.owner;
    v.pos = 0;
    v.step = stepFor(std::clamp(what.frequency, 1, AudioKit::kMaxFrequency), rate_);
    v.volume = clampByte(what.volume);
    v.pan = channels == 2 && what.pan == kPanStereo ? kPanStereo : clampByte(what.pan);
    v.priority = what.priority;
    v.sequence = ++starts_;
    updateGains(v);
    handle =
        static_cast<VoiceHandle>((v.counter << kVoiceIndexBits) | static_cast<uint32_t>(chosen));
  }
  if (startHook_) startHook_(true);  // the voice holds the play now
  return handle;
}

template <class Op>
void Mixer::onPlay(VoiceHandle handle, Op op) const {
  Voice* v = find(handle);
  if (!v) return;
  std::lock_guard<std::mutex> hold(v->lock);
  if (v->active && v->counter == (static_cast<uint32_t>(handle) >> kVoiceIndexBits)) op(*v);
}

void Mixer::stop(VoiceHandle voice) {
  onPlay(voice, [](Voice& v) { v.active = false; });
}

void Mixer::setPaused(VoiceHandle voice, bool paused) {
  onPlay(voice, [&](Voice& v) { v.paused = paused; });
}

void Mixer::setFrequency(VoiceHandle voice, int frequency) {
  onPlay(voice, [&](Voice& v) {
    v.step = stepFor(std::clamp(frequency, 1, AudioKit::kMaxFrequency), v.rate);
  });
}

void Mixer::setVolume(VoiceHandle voice, int volume) {
  onPlay(voice, [&](Voice& v) {
    v.volume = clampByte(volume);
    updateGains(v);
  });
}

void Mixer::setPan(VoiceHandle voice, int pan) {
  onPlay(voice, [&](Voice& v) {
    v.pan = clampByte(pan);
    updateGains(v);
  });
}

bool Mixer::playing(VoiceHandle voice) const {
  bool result = false;
  onPlay(voice, [&](Voice&) { result = true; });
  return result;
}

void Mixer::stopOwner(const void* owner) {
  if (!owner) return;
  for (int i = 0; i < count_; ++i) {
    Voice& v = voices_[i];
    std::lock_guard<std::mutex> hold(v.lock);
    if (v.owner == owner) {
      v.active = false;
      v.owner = nullptr;
      v.pcm = nullptr;
      v.ring = nullptr;
    }
  }
}

// A stream play: the voice keeps the two frames it interpolates between and takes the next from
// the ring as its position passes a frame. An empty ring whose producer has not ended holds the
// voice where it is (the streaming thread is late); a drained one ends the play.
template <bool kOut>
void Mixer::mixStream(Voice& v, int32_t* acc, int frames) {
  StreamRing& ring = *v.ring;
  const int ch = v.channels;
  if (!v.primed) {
    if (!ring.pop(v.cur)) {
      if (ring.drained()) v.active = false;
      return;
    }
    v.tail = false;
    if (!ring.pop(v.next)) std::memcpy(v.next, v.cur, sizeof v.cur);
    v.primed = true;
    v.pos = 0;
  }
  const int32_t gl = v.gainLeft, gr = v.gainRight;
  uint64_t frac = v.pos;  // only the fraction is kept
  for (int i = 0; i < frames; ++i) {
    if constexpr (kOut) {
      const int32_t f = static_cast<int32_t>((frac >> 17) & 0x7FFF);
      const int32_t l = v.cur[0] + (((v.next[0] - v.cur[0]) * f) >> 15);
      const int32_t r = ch == 2 ? v.cur[1] + (((v.next[1] - v.cur[1]) * f) >> 15) : l;
      acc[2 * i] += (l * gl) >> 14;
      acc[2 * i + 1] += (r * gr) >> 14;
    }
    frac += v.step;
    for (uint64_t advance = frac >> 32; advance > 0; --advance) {
      std::memcpy(v.cur, v.next, sizeof v.cur);
      if (!ring.pop(v.next)) {
        if (ring.drained()) {
          if (v.tail) {  // the last frame has sounded
            v.active = false;
            v.pos = 0;
            return;
          }
          v.tail = true;
          break;
        }
        break;  // late data: hold here
      }
    }
    frac &= 0xFFFFFFFFu;
  }
  v.pos = frac;
}

// Adds `frames` output frames of one voice into the Q0 accumulator. The voice's lock is held.
void Mixer::mixVoice(Voice& v, int32_t* acc, int frames) {
  if (v.ring) {
    mixStream<true>(v, acc, frames);
    return;
  }
  const int16_t* pcm = v.pcm;
  const int64_t count = v.frames;
  const uint64_t end = static_cast<uint64_t>(count) << 32;
  const int32_t gl = v.gainLeft, gr = v.gainRight;
  const uint64_t step = v.step;
  uint64_t pos = v.pos;
  for (int i = 0; i < frames; ++i) {
    if (pos >= end) {
      if (!v.loop) {
        v.active = false;
        break;
      }
      pos %= end;
    }
    const int64_t idx = static_cast<int64_t>(pos >> 32);
    const int32_t frac = static_cast<int32_t>((pos >> 17) & 0x7FFF);  // Q15
    const int64_t next = idx + 1 < count ? idx + 1 : (v.loop ? 0 : idx);
    if (v.channels == 1) {
      const int32_t s0 = pcm[idx], s1 = pcm[next];
      const int32_t s = s0 + (((s1 - s0) * frac) >> 15);
      acc[2 * i] += (s * gl) >> 14;
      acc[2 * i + 1] += (s * gr) >> 14;
    } else {
      const int32_t l0 = pcm[2 * idx], l1 = pcm[2 * next];
      const int32_t r0 = pcm[2 * idx + 1], r1 = pcm[2 * next + 1];
      const int32_t l = l0 + (((l1 - l0) * frac) >> 15);
      const int32_t r = r0 + (((r1 - r0) * frac) >> 15);
      acc[2 * i] += (l * gl) >> 14;
      acc[2 * i + 1] += (r * gr) >> 14;
    }
    pos += step;
  }
  if (v.active && !v.loop && pos >= end) v.active = false;
  v.pos = pos;
}

// Where mixVoice would leave a sample play after `frames` frames, worked out at once. A play
// that does not loop ends at the first frame whose position reaches the end. A loop takes its
// position modulo the length before each frame, so the last frame mixed sits at
// (pos + (frames - 1) * step) mod end, and the position kept is one step past it.
void Mixer::passSample(Voice& v, uint64_t frames) {
  if (frames == 0) return;
  const uint64_t end = static_cast<uint64_t>(v.frames) << 32;
  const uint64_t step = v.step;  // at least 1
  if (!v.loop) {
    if (v.pos >= end) {
      v.active = false;
      return;
    }
    const uint64_t toEnd = (end - v.pos + step - 1) / step;  // frames until pos >= end
    if (frames >= toEnd) {
      v.pos += toEnd * step;
      v.active = false;
    } else {
      v.pos += frames * step;
    }
    return;
  }
  using Wide = unsigned __int128;
  const Wide last = (Wide{v.pos % end} + Wide{(frames - 1) % end} * Wide{step % end}) % end;
  v.pos = static_cast<uint64_t>(last) + step;
}

void Mixer::pass(uint64_t frames) {
  for (int i = 0; i < count_; ++i) {
    Voice& v = voices_[i];
    std::lock_guard<std::mutex> hold(v.lock);
    if (!v.active || v.paused) continue;
    if (!v.ring) {
      passSample(v, frames);
      continue;
    }
    for (uint64_t left = frames; left > 0 && v.active;) {
      const int n = static_cast<int>(std::min<uint64_t>(left, 1 << 30));
      mixStream<false>(v, nullptr, n);
      left -= static_cast<uint64_t>(n);
    }
  }
  rendered_.fetch_add(frames, std::memory_order_release);
}

bool Mixer::streaming() const {
  for (int i = 0; i < count_; ++i) {
    std::lock_guard<std::mutex> hold(voices_[i].lock);
    if (voices_[i].active && !voices_[i].paused && voices_[i].ring) return true;
  }
  return false;
}

void Mixer::render(int16_t* out, int frames) {
  int32_t* acc = acc_.get();
  while (frames > 0) {
    const int n = std::min(frames, kBlockFrames);
    std::memset(acc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
    for (int i = 0; i < count_; ++i) {
      Voice& v = voices_[i];
      std::lock_guard<std::mutex> hold(v.lock);
      if (v.active && !v.paused) mixVoice(v, acc, n);
    }
    for (int i = 0; i < 2 * n; ++i)
      out[i] = static_cast<int16_t>(std::clamp(acc[i], int32_t{-32768}, int32_t{32767}));
    out += 2 * n;
    frames -= n;
    rendered_.fetch_add(static_cast<uint64_t>(n), std::memory_order_release);
  }
}

}  // namespace kx::platform
