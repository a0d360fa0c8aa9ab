// The audio kit on its own: the mix rendered on request (volume, pan, frequency, loop, pause,
// stale voice handles, voice stealing, sample defaults), sample decoding of files the tests write
// and files Debian packages install, the silent output's real-time pacing and the system output
// through SDL's disk driver.
#include "platform/audio/audio_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/sample_decoder.h"
#include "sound_files.h"

namespace kx::platform {
namespace {

using kxtest::Frame;
using kxtest::SoundSpec;

// A kit whose mix the test renders itself.
class DrivenKit : public testing::Test {
 protected:
  // Tests that need voices to run out call open again with a smaller number; the others work with
  // these 32.
  void SetUp() override { open(32); }
  // Closing comes first because initialise refuses a kit that is already open, which would make a
  // second open in the same test fail. Driven output has to be selected before initialise, and
  // from then on time in the mix moves only when the test calls render.
  void open(int voices) {
    kit.close();
    kit.selectOutput(AudioOutput::Driven);
    std::string cause;
    ASSERT_TRUE(kit.initialise(44100, voices, cause)) << cause;
  }
  // The WAV bytes live only until this returns, yet tests play the sample afterwards, so the kit
  // has to keep its own decoded frames. A failed load is recorded with EXPECT and gives null, and
  // the test continues.
  AudioSample* load(const SoundSpec& spec) {
    auto bytes = kxtest::wavBytes(spec);
    std::string cause;
    AudioSample* s = kit.loadSample(bytes.data(), bytes.size(), cause);
    EXPECT_NE(s, nullptr) << cause;
    return s;
  }
  // The cast relies on Frame being exactly two 16-bit values, left then right, matching the
  // interleaved output. Each call also moves every running play on by the given frames, so
  // consecutive calls hear consecutive stretches.
  std::vector<Frame> render(int frames) {
    std::vector<Frame> out(static_cast<size_t>(frames));
    EXPECT_TRUE(kit.render(reinterpret_cast<int16_t*>(out.data()), frames));
    return out;
  }
  // Renders until the play ends; the number of frames it sounded.
  size_t renderToEnd(VoiceHandle v, size_t limit = 1 << 20) {
    size_t total = 0;
    while (kit.isPlaying(v) && total < limit) {
      render(64);
      total += 64;
    }
    return total;
  }

  AudioKit kit;
};

// Mono pan is linear: the left share is (255 - pan) / 255 and the right share pan / 255, both
// scaled by volume / 255. For volume 64 and pan 200 that gives 16000 * 64 * 55 / 65025, about 866,
// on the left and about 3150 on the right. Pan 128 is not an exact centre, as the left gets 127
// parts and the right 128.
TEST_F(DrivenKit, MonoSampleAtItsVolumeAndPan) {
  struct Case {
    int volume, pan;
  } cases[] = {{255, 0}, {255, 128}, {255, 255}, {128, 0}, {64, 200}, {255, 64}};
  // The 4000 frames outlast the 1000 rendered per case, so the silence checked after stopVoice
  // comes from the stop and not from the sound running out.
  AudioSample* s = load(kxtest::constantSound(16000, 4000, 44100));
  for (const Case& c : cases) {
    VoiceHandle v = kit.playSample(s);
    ASSERT_GE(v, 0);
    kit.setVoiceVolume(v, c.volume);
    kit.setVoicePan(v, c.pan);
    auto out = render(1000);
    const double left = 16000.0 * c.volume * (255 - c.pan) / (255.0 * 255.0);
    const double right = 16000.0 * c.volume * c.pan / (255.0 * 255.0);
    // The tolerance grows with the level: 2 for a silent channel, and 2 + 32 = 34 for a channel at
    // the full 16000.
    EXPECT_NEAR(out[500].left, left, 2 + left * 0.002) << c.volume << "/" << c.pan;
    EXPECT_NEAR(out[500].right, right, 2 + right * 0.002) << c.volume << "/" << c.pan;
    kit.stopVoice(v);
    EXPECT_EQ(render(10)[5].left, 0);
  }
}

// A stereo sample is panned by turning down the channel on the far side, without moving its sound
// across. At pan 0 the left therefore stays at 10000 and the negative right channel becomes 0,
// where mixing the two together would cancel them out.
TEST_F(DrivenKit, StereoSampleKeepsItsChannelsAndPansByBalance) {
  AudioSample* s = load(kxtest::constantSound(10000, 4000, 44100, 2));  // left +, right -
  EXPECT_EQ(kit.sampleDefaults(s).pan, kPanStereo);
  VoiceHandle v = kit.playSample(s);
  auto out = render(100);
  EXPECT_NEAR(out[50].left, 10000, 2);
  EXPECT_NEAR(out[50].right, -10000, 2);
  kit.setVoicePan(v, 0);  // full left: the right channel falls silent
  out = render(100);
  EXPECT_NEAR(out[50].left, 10000, 2);
  EXPECT_EQ(out[50].right, 0);
  kit.setVoicePan(v, 255);
  out = render(100);
  EXPECT_EQ(out[50].left, 0);
  EXPECT_NEAR(out[50].right, -10000, 2);
}

// The expected length is 1000 * 44100 / frequency: 2000 frames at 22050, 500 at 88200 and 4000 at
// 11025. A playRate of 0 leaves the voice at the file's own rate.
TEST_F(DrivenKit, FrequencyResamplesTheLength) {
  struct Case {
    int fileRate, playRate;
    size_t frames;
  } cases[] = {{22050, 0, 2000}, {22050, 44100, 1000}, {44100, 88200, 500}, {11025, 0, 4000}};
  for (const Case& c : cases) {
    AudioSample* s = load(kxtest::constantSound(8000, 1000, c.fileRate));
    VoiceHandle v = kit.playSample(s);
    if (c.playRate) kit.setVoiceFrequency(v, c.playRate);
    // 8000 frames are twice the longest expected play, so every case ends inside this one render
    // and isPlaying must be false afterwards.
    auto out = render(8000);
    EXPECT_EQ(kxtest::soundingSpan(out).length(), c.frames) << c.fileRate << " " << c.playRate;
    EXPECT_FALSE(kit.isPlaying(v));
    kit.freeSample(s);
  }
}

// At 22050 into a 44100 mix the position moves half a sample frame per output frame, so output
// frame 1 lies midway between 0 and 10000 and must be 5000. The last output frame, at position
// 3.5, has no following sample to blend with and holds 30000.
TEST_F(DrivenKit, LinearInterpolationBetweenFrames) {
  SoundSpec ramp{22050, 1, 16, {0, 10000, 20000, 30000}};
  AudioSample* s = load(ramp);
  // The zeros leave frequency and priority as loaded. Pan 255 matters for the numbers below, since
  // the default pan would send only about half of each value to the right.
  kit.setSampleDefaults(s, 0, 255, 255, 0);  // all on the right, at full volume
  kit.playSample(s);
  auto out = render(8);
  const int expect[] = {0, 5000, 10000, 15000, 20000, 25000, 30000, 30000};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i].right, expect[i], 2) << i;
}

TEST_F(DrivenKit, LoopPlaysUntilStopped) {
  AudioSample* s = load(kxtest::constantSound(5000, 100, 44100));
  kit.setSampleLoop(s, true);
  VoiceHandle v = kit.playSample(s);
  auto out = render(5000);
  // The 5000 frames cover the 100-frame loop 50 times, so checking every frame also catches a gap
  // of a single frame at a loop seam.
  for (const Frame& f : out) ASSERT_GT(f.left, 0);
  EXPECT_TRUE(kit.isPlaying(v));
  kit.stopVoice(v);
  EXPECT_FALSE(kit.isPlaying(v));
  EXPECT_EQ(kxtest::soundingSpan(render(100)).length(), 0u);
}

// The sounding spans must add up to the sample: 300 frames before the pause and 700 after it make
// 1000. If the position moved during the 500 paused frames, only 200 would be left for the last
// render.
TEST_F(DrivenKit, PausedPlayHoldsItsPlaceAndStillCountsAsPlaying) {
  AudioSample* s = load(kxtest::constantSound(5000, 1000, 44100));
  VoiceHandle v = kit.playSample(s);
  auto a = render(300);
  kit.setVoicePaused(v, true);
  auto b = render(500);
  EXPECT_TRUE(kit.isPlaying(v));
  kit.setVoicePaused(v, false);
  auto c = render(1000);
  EXPECT_EQ(kxtest::soundingSpan(a).length(), 300u);
  EXPECT_EQ(kxtest::soundingSpan(b).length(), 0u);
  EXPECT_EQ(kxtest::soundingSpan(c).length(), 700u);
  EXPECT_FALSE(kit.isPlaying(v));
}

TEST_F(DrivenKit, VolumeAndPanAreClamped) {
  AudioSample* s = load(kxtest::constantSound(10000, 4000, 44100));
  VoiceHandle v = kit.playSample(s);
  // Volume 1000 is held to 255 and pan -50 to 0, which for a mono sample means everything on the
  // left at full level, hence 10000 and 0.
  kit.setVoiceVolume(v, 1000);
  kit.setVoicePan(v, -50);
  auto out = render(10);
  EXPECT_NEAR(out[5].left, 10000, 2);
  EXPECT_EQ(out[5].right, 0);
  kit.setVoiceVolume(v, -3);
  EXPECT_EQ(render(10)[5].left, 0);
  // Volume 0 silences a play but does not end it; its position goes on and its voice stays taken.
  EXPECT_TRUE(kit.isPlaying(v));
}

TEST_F(DrivenKit, StaleHandleMatchesNothing) {
  // With a single voice the second play has to reuse the one the first play had, which is the only
  // way to get a stale handle for a voice that is busy again.
  open(1);
  AudioSample* a = load(kxtest::constantSound(4000, 100, 44100));
  AudioSample* b = load(kxtest::constantSound(9000, 1000, 44100));
  VoiceHandle first = kit.playSample(a);
  // 200 frames are more than the 100 of the first sample, so its play is over and the voice is
  // free before the second one starts.
  render(200);
  EXPECT_FALSE(kit.isPlaying(first));
  VoiceHandle second = kit.playSample(b);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(first & 0xFFF, second & 0xFFF);  // the same voice, another play
  // These three calls use the old handle while the new play runs on the same voice. If the kit
  // looked only at the low 12 bits, they would mute, pause or stop the second play.
  kit.setVoiceVolume(first, 0);
  kit.setVoicePaused(first, true);
  kit.stopVoice(first);
  EXPECT_FALSE(kit.isPlaying(first));
  EXPECT_TRUE(kit.isPlaying(second));
  // The second play still sounds at its default volume 255 and pan 128, so the left holds 9000 *
  // 127 / 255 = 4482.
  EXPECT_NEAR(render(10)[5].left, 9000 * 127 / 255, 2);
  // second + 1 keeps the play part of a live handle but names the next voice, which a one-voice
  // kit does not have.
  for (VoiceHandle bogus : {-1, 0, 0x7FFFFFFF, second + 1}) EXPECT_FALSE(kit.isPlaying(bogus));
}

// A new play may take a voice whose priority is lower than or equal to its own, lowest first and
// the oldest among equals. The test follows two voices through priorities 255 and 100, then 255
// and 200, then 255 and 255. Nothing is rendered in between, so a play can only disappear by being
// stolen.
TEST_F(DrivenKit, StealsTheLowestPriorityThenTheOldest) {
  open(2);
  auto spec = kxtest::constantSound(1000, 100000, 44100);
  AudioSample* high = load(spec);  // priority 255
  AudioSample* mid = load(spec);
  AudioSample* low = load(spec);
  kit.setSampleDefaults(mid, 0, 0, 0, 200);
  kit.setSampleDefaults(low, 0, 0, 0, 100);
  VoiceHandle a = kit.playSample(high);
  VoiceHandle b = kit.playSample(low);
  VoiceHandle c = kit.playSample(mid);  // takes the low-priority play's voice
  EXPECT_TRUE(kit.isPlaying(a));
  EXPECT_FALSE(kit.isPlaying(b));
  EXPECT_TRUE(kit.isPlaying(c));
  // The voices now hold priorities 255 and 200, both above this sample's 100, so the play is
  // refused and the running ones are left alone.
  EXPECT_EQ(kit.playSample(low), kNoVoice);  // nothing of lower or equal priority to take
  VoiceHandle d = kit.playSample(high);      // takes the priority-200 play
  EXPECT_FALSE(kit.isPlaying(c));
  VoiceHandle e = kit.playSample(high);  // both at 255: the older play goes
  EXPECT_FALSE(kit.isPlaying(a));
  EXPECT_TRUE(kit.isPlaying(d));
  EXPECT_TRUE(kit.isPlaying(e));
}

// Zero and negative arguments mean "keep the current value", checked field by field. It follows
// that pan 0 cannot be set as a default: the smallest default is 1, and full left needs
// setVoicePan on the running play.
TEST_F(DrivenKit, DefaultsAreReplacedOnlyByValuesAboveZero) {
  AudioSample* mono = load(kxtest::constantSound(1000, 100, 22050));
  AudioSample* stereo = load(kxtest::constantSound(1000, 100, 48000, 2));
  SampleDefaults d = kit.sampleDefaults(mono);
  EXPECT_EQ(d.frequency, 22050);
  EXPECT_EQ(d.volume, 255);
  EXPECT_EQ(d.pan, 128);
  EXPECT_EQ(d.priority, 255);
  EXPECT_EQ(kit.sampleDefaults(stereo).frequency, 48000);
  EXPECT_EQ(kit.sampleDefaults(stereo).pan, kPanStereo);
  kit.setSampleDefaults(mono, 0, 0, -1, -7);
  d = kit.sampleDefaults(mono);
  EXPECT_EQ(d.frequency, 22050);
  EXPECT_EQ(d.volume, 255);
  EXPECT_EQ(d.pan, 128);
  EXPECT_EQ(d.priority, 255);
  kit.setSampleDefaults(mono, 11025, 100, 10, 3);
  d = kit.sampleDefaults(mono);
  EXPECT_EQ(d.frequency, 11025);
  EXPECT_EQ(d.volume, 100);
  EXPECT_EQ(d.pan, 10);
  EXPECT_EQ(d.priority, 3);
}

// Freeing has to stop every play of the sample, because a voice left running would read frames
// that are gone. Two plays of one sample are started to show that the kit does not stop after the
// first match.
TEST_F(DrivenKit, FreeingASampleStopsItsPlays) {
  AudioSample* a = load(kxtest::constantSound(3000, 50000, 44100));
  AudioSample* b = load(kxtest::constantSound(5000, 50000, 44100));
  VoiceHandle va1 = kit.playSample(a);
  VoiceHandle va2 = kit.playSample(a);
  VoiceHandle vb = kit.playSample(b);
  render(100);
  kit.freeSample(a);
  EXPECT_FALSE(kit.isPlaying(va1));
  EXPECT_FALSE(kit.isPlaying(va2));
  EXPECT_TRUE(kit.isPlaying(vb));
  // Only the second sample may remain in the mix: 5000 * 127 / 255 = 2490. A surviving play of the
  // freed one would add about 1494.
  EXPECT_NEAR(render(10)[5].left, 5000 * 127 / 255, 2);
  // The pointer is stale here and in the playSample call below, so the kit has to recognise its
  // live samples by comparing pointers and must not read through this one.
  kit.freeSample(a);  // freed already: ignored
  EXPECT_EQ(kit.playSample(a), kNoVoice);
}

// 32 plays fill the fixture's 32 voices, so none is stolen. Their sum is 32 * 30000 = 960000,
// which must be held at 32767; cutting it to 16 bits would give -23040, a loud sound of the wrong
// sign. Pan 255 keeps the left at exactly 0.
TEST_F(DrivenKit, ManyVoicesSumAndClip) {
  AudioSample* s = load(kxtest::constantSound(30000, 1000, 44100));
  kit.setSampleDefaults(s, 0, 0, 255, 0);
  for (int i = 0; i < 32; ++i) ASSERT_GE(kit.playSample(s), 0);
  auto out = render(10);
  EXPECT_EQ(out[5].right, 32767);
  EXPECT_EQ(out[5].left, 0);
}

// ---- Moving the mix on without mixing it ----

// Two driven kits given the same plays: one mixes its frames, the other only passes them. After
// the same stretch both must agree on what plays and mix the same frames from there on.
class PassAndRender : public kxtest::SoundDirTest {
 protected:
  // The base class's SetUp must be called explicitly because this override replaces it. Both kits
  // are opened with the same rate and voice count, as their frames are later compared exactly.
  void SetUp() override {
    SoundDirTest::SetUp();
    for (AudioKit* k : {&mixed, &passed}) {
      k->selectOutput(AudioOutput::Driven);
      std::string cause;
      ASSERT_TRUE(k->initialise(44100, 32, cause)) << cause;
    }
  }
  // The same sample in both kits, with its defaults and loop mode.
  std::pair<AudioSample*, AudioSample*> load(const SoundSpec& spec, bool loop) {
    // Both kits decode the same bytes, so any later difference comes from how they were moved on.
    // The samples belong to their own kit: the first of the pair is for mixed, the second for
    // passed.
    auto bytes = kxtest::wavBytes(spec);
    std::string cause;
    AudioSample* a = mixed.loadSample(bytes.data(), bytes.size(), cause);
    AudioSample* b = passed.loadSample(bytes.data(), bytes.size(), cause);
    EXPECT_TRUE(a && b) << cause;
    mixed.setSampleLoop(a, loop);
    passed.setSampleLoop(b, loop);
    return {a, b};
  }
  // Moves both kits on by frames: the one in render calls of up to 1000 frames, the other in
  // one pass split where `split` says.
  void move(uint64_t frames, uint64_t split) {
    // The buffer holds 1000 stereo frames of two values, the most that one render call below asks
    // for.
    std::vector<int16_t> scratch(2000);
    for (uint64_t left = frames; left > 0;) {
      const int n = static_cast<int>(std::min<uint64_t>(left, 1000));
      ASSERT_TRUE(mixed.render(scratch.data(), n));
      left -= static_cast<uint64_t>(n);
    }
    // A split of 0 makes this pass(0), which must succeed and move nothing, and the second call
    // then covers all the frames. A split at or beyond frames leaves one single pass.
    ASSERT_TRUE(passed.pass(std::min(split, frames)));
    if (split < frames) {
      ASSERT_TRUE(passed.pass(frames - split));
    }
    EXPECT_EQ(mixed.framesRendered(), passed.framesRendered());
  }
  // What each kit mixes next.
  std::vector<int16_t> next(AudioKit& k, int frames) {
    // Rendering moves the kit on, so next has to be called on both kits with the same count or
    // they fall out of step.
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    EXPECT_TRUE(k.render(out.data(), frames));
    return out;
  }

  AudioKit mixed, passed;
};

// A ramp in both channels: every frame differs, so a position off by one shows.
SoundSpec ramp(int frames, int channels) {
  SoundSpec s{44100, channels, 16, {}};
  // Neighbouring frames differ by 97, wrapping within -15000..14999: the first channel starts
  // -15000, -14903 and the second starts at -10000. As 97 shares no factor with 30000, a value
  // comes back in a channel only after 30000 frames.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s.samples.push_back(static_cast<int16_t>((i * 97 + c * 5000) % 30000 - 15000));
  return s;
}

TEST_F(PassAndRender, SamplePlaysEndUpWhereMixingLeavesThem) {
  struct Case {
    const char* name;
    int frames, channels;
    bool loop;
    int frequency;  // 0: the sample's own
    // The moves are chosen around the ends. At 33333 the step is 33333 / 44100 of a sample frame,
    // so after 1323 frames the position is 999.99 and the 1000-frame play still runs, while after
    // 1324 it is about 1000.75 and the play has ended. The split then checks that two passes keep
    // the same fraction as one.
    uint64_t move, split;
  } cases[] = {
      {"once, still playing", 44100, 1, false, 0, 30000, 12345},
      {"once, ended midway", 1000, 1, false, 0, 5000, 999},
      {"once, ends on the last frame", 1000, 2, false, 0, 1000, 500},
      {"once, fractional step", 10000, 1, false, 33333, 7777, 1},
      {"once, fractional step, a frame before the end", 1000, 1, false, 33333, 1323, 1000},
      {"once, fractional step, at the end", 1000, 1, false, 33333, 1324, 1323},
      {"once, step beyond the sample", 7, 2, false, AudioKit::kMaxFrequency, 100, 0},
      {"loop, fractional step", 1000, 1, true, 30011, 1000003, 333333},
      {"loop, step beyond the loop", 7, 2, true, AudioKit::kMaxFrequency, 100003, 17},
      {"loop, slower than the rate", 4410, 2, true, 8000, 250001, 250000},
  };
  for (const Case& c : cases) {
    auto [a, b] = load(ramp(c.frames, c.channels), c.loop);
    const VoiceHandle va = mixed.playSample(a), vb = passed.playSample(b);
    ASSERT_GE(va, 0);
    ASSERT_GE(vb, 0);
    // The frequency goes on the running voices before any frame is moved, so the whole stretch
    // uses one step. A 0 skips this and leaves the 44100 of the ramp.
    if (c.frequency) {
      mixed.setVoiceFrequency(va, c.frequency);
      passed.setVoiceFrequency(vb, c.frequency);
    }
    move(c.move, c.split);
    // The kits are compared with each other and not with a fixed answer. Where a play has ended,
    // both must report that, and the 3000 frames that follow must be silent in both.
    EXPECT_EQ(mixed.isPlaying(va), passed.isPlaying(vb)) << c.name;
    EXPECT_EQ(next(mixed, 3000), next(passed, 3000)) << c.name;
    // Freeing the samples ends plays that are still running, the loops above all, so that they do
    // not sound in the next case.
    mixed.freeSample(a);
    passed.freeSample(b);
  }
}

TEST_F(PassAndRender, PausedPlayStaysWhereItWas) {
  auto [a, b] = load(ramp(5000, 1), false);
  const VoiceHandle va = mixed.playSample(a), vb = passed.playSample(b);
  move(1234, 1000);
  mixed.setVoicePaused(va, true);
  passed.setVoicePaused(vb, true);
  // The pause lasts 100000 frames, twenty times the sample's length, so a play that moved at all
  // under pause would have ended or landed elsewhere.
  move(100000, 50000);
  EXPECT_TRUE(passed.isPlaying(vb));
  mixed.setVoicePaused(va, false);
  passed.setVoicePaused(vb, false);
  EXPECT_EQ(next(mixed, 2000), next(passed, 2000));
  move(1765, 0);  // 1234 + 2000 + 1765 frames: one frame short of the end
  EXPECT_TRUE(mixed.isPlaying(va));
  EXPECT_TRUE(passed.isPlaying(vb));
  // This frame brings the total to the sample's 5000, and both plays must end on it exactly, one
  // frame after both were still running.
  move(1, 0);
  EXPECT_FALSE(mixed.isPlaying(va));
  EXPECT_FALSE(passed.isPlaying(vb));
}

// Ten hours of a loop are passed at once, and land where a mix of the remainder does.
TEST_F(PassAndRender, HoursOfALoopCostNoMoreThanAMoment) {
  const int length = 4410;
  auto [a, b] = load(ramp(length, 2), true);
  // Ten hours are 1587600000 frames, exactly 360000 turns of the 4410-frame loop, so the remainder
  // is 0 and the passed kit must land on the loop's first frame. The count is 64-bit because 14
  // hours would no longer fit in 32 signed bits.
  const uint64_t hours = uint64_t{10} * 3600 * 44100;
  const VoiceHandle va = mixed.playSample(a), vb = passed.playSample(b);
  move(hours % length, 0);  // the mixing kit needs only the remainder of whole loops
  // Only one kit is moved here, so the two framesRendered counts differ from now on. A further
  // call of move in this test would fail its check that they are equal.
  ASSERT_TRUE(passed.pass(hours - hours % length));
  EXPECT_TRUE(mixed.isPlaying(va));
  EXPECT_TRUE(passed.isPlaying(vb));
  EXPECT_EQ(next(mixed, 3000), next(passed, 3000));
}

// Streams are decoded as the driven mix goes, at any frequency: the rings never run short, so
// both kits hear the same frames and end the play on the same frame.
TEST_F(PassAndRender, StreamPlaysTakeTheSameFrames) {
  const std::string file = writeWav("stream.wav", ramp(100000, 2));
  for (int frequency : {44100, 61234, AudioKit::kMaxFrequency}) {
    std::string cause;
    AudioStream* sa = mixed.openStream(file, cause);
    AudioStream* sb = passed.openStream(file, cause);
    ASSERT_TRUE(sa && sb) << cause;
    const VoiceHandle va = mixed.playStream(sa), vb = passed.playStream(sb);
    mixed.setVoiceFrequency(va, frequency);
    passed.setVoiceFrequency(vb, frequency);
    move(1500, 700);
    EXPECT_EQ(next(mixed, 500), next(passed, 500)) << frequency;
    // The 1500 frames moved and the 500 compared are already behind both plays when the counting
    // loop starts.
    uint64_t moved = 2000;
    // The limit of 300000 is three times the play's length at 44100 and ends the loop if a stream
    // never finishes.
    while (mixed.isPlaying(va) && moved < 300000) {
      move(64, 13);
      moved += 64;
      // Comparing after every block of 64 frames pins down where the two kits first disagree, and
      // ASSERT stops there to avoid a failure for each block that follows.
      ASSERT_EQ(mixed.isPlaying(va), passed.isPlaying(vb)) << frequency << " at " << moved;
    }
    // The whole file was heard: 100,000 frames at the frequency's step, give or take a block.
    const double expected = 100000.0 * 44100 / frequency;
    // The loop notices the end only at a block boundary, so the count can run over by up to 64
    // frames: at 44100 the first boundary past 100000 is 2000 + 1532 * 64 = 100048.
    EXPECT_NEAR(static_cast<double>(moved), expected, 64 + 2) << frequency;
    mixed.closeStream(sa);
    passed.closeStream(sb);
  }
}

TEST(AudioKit, ClosedKitRefusesWork) {
  AudioKit kit;
  std::string cause;
  EXPECT_EQ(kit.loadSample("/nonexistent.wav", cause), nullptr);
  EXPECT_FALSE(cause.empty());
  EXPECT_FALSE(kit.isPlaying(0));
  int16_t buf[4];
  EXPECT_FALSE(kit.render(buf, 2));
  kit.selectOutput(AudioOutput::Driven);
  // Voice counts of 0 and 5000 are both refused; 5000 would not fit in the low 12 bits that tell
  // voices apart in a handle, which reach 4095. A refusal must leave the kit closed but usable, as
  // the next initialise has to succeed.
  EXPECT_FALSE(kit.initialise(44100, 0, cause));
  EXPECT_FALSE(kit.initialise(44100, 5000, cause));
  ASSERT_TRUE(kit.initialise(44100, 32, cause));
  EXPECT_FALSE(kit.initialise(44100, 32, cause));  // already open
  EXPECT_EQ(kit.voiceCount(), 32);
}

// ---- Decoding real files ----

class Decoding : public kxtest::SoundDirTest {};

TEST_F(Decoding, WavOf8And16BitsMonoAndStereoAtCommonRates) {
  for (int bits : {8, 16, 32})
    for (int channels : {1, 2})
      for (int rate : {11025, 22050, 32000, 44100, 48000}) {
        SoundSpec spec = kxtest::toneSound(440, 777, rate, channels, bits);
        std::string file = writeWav("t.wav", spec);
        DecodedSound d;
        std::string cause;
        ASSERT_TRUE(decodeSoundFile(file, d, cause)) << bits << " " << rate << ": " << cause;
        EXPECT_EQ(d.frames, 777);
        EXPECT_EQ(d.channels, channels);
        EXPECT_EQ(d.rate, rate);
        // An 8-bit sample keeps only the top byte, so one of its steps is 256 on the 16-bit scale.
        // The wider formats may be off by rounding only.
        const int tolerance = bits == 8 ? 256 : 2;
        // The step of 37 is odd, so in stereo the checks alternate between the left and the right
        // channel while keeping the loop short.
        for (size_t i = 0; i < spec.samples.size(); i += 37)
          ASSERT_NEAR(d.pcm[i], spec.samples[i], tolerance) << bits << " " << rate << " " << i;
      }
}

TEST_F(Decoding, Aiff) {
  SoundSpec spec = kxtest::toneSound(300, 500, 22050, 2, 16);
  kxtest::writeBytes(path("t.aiff"), kxtest::aiffBytes(spec));
  DecodedSound d;
  std::string cause;
  ASSERT_TRUE(decodeSoundFile(path("t.aiff"), d, cause)) << cause;
  EXPECT_EQ(d.rate, 22050);
  EXPECT_EQ(d.channels, 2);
  // Whole-vector equality is possible because 16-bit samples need only their bytes swapped from
  // AIFF's big-endian order, with no rounding.
  EXPECT_EQ(d.pcm, spec.samples);
}

// Other encodings, made from a WAV with sox (installed by the set-up script).
TEST_F(Decoding, CompressedAndOtherEncodingsMadeWithSox) {
  // A missing sox fails the test and does not skip it, so the compressed formats cannot go
  // unchecked unnoticed.
  ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is missing: run ./setup.sh";
  std::string src = writeWav("src.wav", kxtest::toneSound(500, 8000, 22050, 1, 16));
  struct Case {
    const char* name;
    const char* options;
  } cases[] = {
      {"flac.flac", ""},         {"vorbis.ogg", ""},       {"ima.wav", "-e ima-adpcm"},
      {"ms.wav", "-e ms-adpcm"}, {"ulaw.wav", "-e u-law"}, {"alaw.wav", "-e a-law"},
      {"pcm24.wav", "-b 24"},    {"float.aiff", ""},       {"gsm.wav", "-e gsm-full-rate"}};
  for (const Case& c : cases) {
    std::string out = path(c.name);
    // Options written between the two names apply to the output, and sox picks the container from
    // the output's extension. The paths go to the shell unquoted, so the test directory's path
    // must not contain spaces.
    std::string cmd = "sox " + src + " " + c.options + " " + out + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    DecodedSound d;
    std::string cause;
    ASSERT_TRUE(decodeSoundFile(out, d, cause)) << c.name << ": " << cause;
    EXPECT_EQ(d.rate, 22050) << c.name;
    EXPECT_EQ(d.channels, 1) << c.name;
    // Block-based codecs can pad or trim the sound to whole blocks, so up to 400 frames, 5
    // percent, may be gained or lost.
    EXPECT_NEAR(static_cast<double>(d.frames), 8000, 400) << c.name;
    int16_t peak = 0;
    for (int16_t v : d.pcm) peak = std::max<int16_t>(peak, v);
    EXPECT_NEAR(peak, 12000, 3500) << c.name;  // lossy codecs change the peak
  }
}

TEST_F(Decoding, SoundsThatDebianPackagesInstall) {
  const char* files[] = {
      "/usr/share/sounds/sound-icons/cembalo-1.wav",
      "/usr/share/sounds/sound-icons/canary-long.wav",
      "/usr/share/sounds/freedesktop/stereo/bell.oga",
      "/usr/share/sounds/freedesktop/stereo/complete.oga",
  };
  for (const char* f : files) {
    DecodedSound d;
    std::string cause;
    ASSERT_TRUE(decodeSoundFile(f, d, cause)) << f << ": " << cause << " (run ./setup.sh)";
    EXPECT_GT(d.frames, 1000) << f;
    EXPECT_GE(d.rate, 8000) << f;
    // The peak is kept as an int because the absolute value of -32768 does not fit in 16 bits.
    // Requiring more than 1000 shows that real sound was decoded and not just a run of silence.
    int peak = 0;
    for (int16_t v : d.pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000) << f;
  }
}

TEST_F(Decoding, BadInputFailsCleanly) {
  auto good = kxtest::wavBytes(kxtest::constantSound(1000, 200, 22050));
  kxtest::writeBytes(path("empty.wav"), {});
  kxtest::writeBytes(path("garbage.wav"), std::vector<uint8_t>(500, 0x5A));
  // 30 bytes end inside the format chunk, before the sample data starts.
  kxtest::writeBytes(path("header.wav"), std::vector<uint8_t>(good.begin(), good.begin() + 30));
  auto noFrames = kxtest::wavBytes(SoundSpec{22050, 1, 16, {}});
  kxtest::writeBytes(path("noframes.wav"), noFrames);
  auto badRate = good;
  // Bytes 24 to 27 of this plain WAV header hold the sample rate, so the file is well formed
  // except for a rate of 0.
  badRate[24] = badRate[25] = badRate[26] = badRate[27] = 0;
  kxtest::writeBytes(path("rate0.wav"), badRate);
  std::filesystem::create_directory(path("dir.wav"));
  for (const char* name : {"missing.wav", "empty.wav", "garbage.wav", "header.wav", "noframes.wav",
                           "rate0.wav", "dir.wav", ""}) {
    DecodedSound d;
    std::string cause;
    // The empty name is passed as it is; joined with path it would name something in the test
    // directory and not test an empty file name.
    EXPECT_FALSE(decodeSoundFile(name[0] ? path(name) : "", d, cause)) << name;
    EXPECT_FALSE(cause.empty()) << name;
  }
  // A file cut short keeps the frames it holds.
  auto cut = std::vector<uint8_t>(good.begin(), good.begin() + 44 + 100);
  DecodedSound d;
  std::string cause;
  ASSERT_TRUE(decodeSoundMemory(cut.data(), cut.size(), d, cause)) << cause;
  // The cut leaves the 44-byte header and 100 bytes of data, which is 50 mono frames of 2 bytes,
  // although the header still announces 200.
  EXPECT_EQ(d.frames, 50);
  // Longer than the limit.
  EXPECT_FALSE(decodeSoundMemory(good.data(), good.size(), d, cause, 199));
  // The limit is inclusive: the 200-frame sound is refused at 199 and accepted at 200.
  EXPECT_TRUE(decodeSoundMemory(good.data(), good.size(), d, cause, 200));
}

// ---- Outputs ----

double secondsSince(std::chrono::steady_clock::time_point t) {
  // The steady clock is used because a change of the system time during a test would distort the
  // measured length.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(AudioOutputs, SilentOutputEndsPlaysWhenTheirSoundWould) {
  AudioKit kit;
  kit.selectOutput(AudioOutput::Silent);
  std::string cause;
  ASSERT_TRUE(kit.initialise(44100, 32, cause)) << cause;
  auto bytes = kxtest::wavBytes(kxtest::constantSound(1000, 5512, 22050));  // 0.25 s
  AudioSample* s = kit.loadSample(bytes.data(), bytes.size(), cause);
  ASSERT_NE(s, nullptr);
  kit.setSampleLoop(s, false);
  const auto start = std::chrono::steady_clock::now();
  // The count is read before the play starts because this output moves on by itself, and frames
  // may already have been produced since initialise.
  const uint64_t before = kit.framesRendered();
  VoiceHandle v = kit.playSample(s);
  ASSERT_GE(v, 0);
  EXPECT_TRUE(kit.isPlaying(v));
  // The 30-second limit turns a play that never ends into a failed check instead of a hanging test
  // run.
  while (kit.isPlaying(v) && secondsSince(start) < 30)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double took = secondsSince(start);
  EXPECT_FALSE(kit.isPlaying(v));
  EXPECT_GE(took, 0.25 - 0.02);  // never ends early
  // 5512 frames at 22050 take 11024 frames of the 44100 mix, and at least that many must have gone
  // by. Neither this nor the time check has an upper bound, so a busy machine does not fail the
  // test.
  EXPECT_GE(kit.framesRendered() - before, 11024u);
  EXPECT_FALSE(kit.render(nullptr, 0));  // the thread drives this output
}

class DiskOutput : public kxtest::SoundDirTest {
 protected:
  // The base SetUp comes first because path is used right after it. SDL reads these variables when
  // audio is opened, so they must be set before a test initialises its kit.
  void SetUp() override {
    SoundDirTest::SetUp();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path("mix.raw").c_str(), 1);
  }
  // Environment variables belong to the whole process, so the driver is set to SDL's dummy for the
  // tests that run after this one.
  void TearDown() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDirTest::TearDown();
  }
};

TEST_F(DiskOutput, SystemOutputWritesTheMix) {
  AudioKit kit;
  std::string cause;
  ASSERT_TRUE(kit.initialise(44100, 32, cause)) << cause;
  auto bytes = kxtest::wavBytes(kxtest::constantSound(16000, 4410, 44100));
  AudioSample* s = kit.loadSample(bytes.data(), bytes.size(), cause);
  ASSERT_NE(s, nullptr) << cause;
  // Pan 1 is the furthest left a default can go, since 0 would keep the centre. It also leaves a
  // faint right channel to check: 16000 * 128 / 65025 is about 31, against about 8000 on the left.
  kit.setSampleDefaults(s, 0, 128, 1, 0);  // nearly all left
  VoiceHandle v = kit.playSample(s);
  const auto start = std::chrono::steady_clock::now();
  while (kit.isPlaying(v) && secondsSince(start) < 30)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A play can count as ended before its last block has reached the file, so the driver gets a
  // moment to write it. The kit is then closed before the file is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kit.close();
  auto frames = kxtest::readFrames(path("mix.raw"));
  auto span = kxtest::soundingSpan(frames);
  // Exactly 4410 frames must sound, so a block lost or written twice between the mix and the
  // device would show.
  EXPECT_EQ(span.length(), 4410u);
  ASSERT_GT(span.length(), 10u);
  const Frame mid = frames[span.begin + span.length() / 2];
  EXPECT_NEAR(mid.left, 16000.0 * 128 * 254 / (255 * 255), 3);
  EXPECT_NEAR(mid.right, 16000.0 * 128 / (255 * 255), 3);
}

// The system's output opened beside the caller: loading goes on meanwhile, the first play
// settles it, a device that opens is the system's, none gives the silent output with one
// report, and a kit closed while its output is still opening closes cleanly.
TEST_F(DiskOutput, SystemElseSilentOpensBesideTheCallerAndSettlesAtTheFirstPlay) {
  struct Case {
    const char* driver;
    AudioOutput settled;
    // The number of fallback reports expected: none when the device opens, one when the kit turns
    // to the silent output.
    int reports;
  } cases[] = {{"disk", AudioOutput::System, 0}, {"no-such-driver", AudioOutput::Silent, 1}};
  auto bytes = kxtest::wavBytes(kxtest::constantSound(1000, 5512, 22050));  // 0.25 s
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    AudioKit kit;
    kit.selectOutput(AudioOutput::SystemElseSilent);
    std::vector<std::string> reports;
    kit.setFallbackReport([&](const std::string& cause) { reports.push_back(cause); });
    std::string cause;
    ASSERT_TRUE(kit.initialise(44100, 32, cause)) << cause;
    AudioSample* s = kit.loadSample(bytes.data(), bytes.size(), cause);
    ASSERT_NE(s, nullptr) << cause;
    EXPECT_TRUE(reports.empty());  // nothing is said before a play
    const auto start = std::chrono::steady_clock::now();
    VoiceHandle v = kit.playSample(s);
    ASSERT_GE(v, 0);
    // The output is read after playSample because the first play is what settles the choice; until
    // then the device may still be opening.
    EXPECT_EQ(kit.output(), c.settled);
    ASSERT_EQ(static_cast<int>(reports.size()), c.reports);
    if (c.reports) {
      EXPECT_FALSE(reports[0].empty());
    }
    // Either way the play ends, and not before its sound would have.
    while (kit.isPlaying(v) && secondsSince(start) < 30)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(kit.isPlaying(v));
    EXPECT_GE(secondsSince(start), 0.25 - 0.02);
    EXPECT_GE(kit.playSample(s), 0);  // a second play settles nothing again
    EXPECT_EQ(static_cast<int>(reports.size()), c.reports);
  }
  // Here no play is started, so the choice is never settled by one. Closing must cope with an
  // output still being opened, and even the driver that cannot open must not produce a report.
  for (const char* driver : {"disk", "no-such-driver"}) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    AudioKit kit;
    kit.selectOutput(AudioOutput::SystemElseSilent);
    int reports = 0;
    kit.setFallbackReport([&](const std::string&) { ++reports; });
    std::string cause;
    ASSERT_TRUE(kit.initialise(44100, 32, cause)) << cause;
    kit.close();
    EXPECT_FALSE(kit.initialised());
    EXPECT_EQ(reports, 0) << driver;
  }
}

TEST(AudioOutputs, SystemOutputFailsCleanlyWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioKit kit;
  std::string cause;
  // No output is selected, so this uses the default system output, which reports its failure and
  // does not fall back to silence as SystemElseSilent does.
  EXPECT_FALSE(kit.initialise(44100, 32, cause));
  EXPECT_FALSE(cause.empty());
  EXPECT_FALSE(kit.initialised());
  // A failed initialise leaves the kit closed, so another output can be chosen and the same object
  // opened again.
  kit.selectOutput(AudioOutput::Silent);
  EXPECT_TRUE(kit.initialise(44100, 32, cause)) << cause;
  // The checks above are all EXPECT, which do not leave the test, so this line runs even when one
  // fails and later tests do not inherit the driver that cannot open.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace kx::platform
