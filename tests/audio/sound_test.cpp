// The sound library's commands in-process, with SDL's disk driver writing the mix to a file that
// each test reads back: volume and pan, pitch, channel volume, pause, loops, the recycling of
// channels, the default rule, FreeSound, and the silent output when no device opens.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_driver.h"
#include "audio/sound_library.h"
#include "host/host_system.h"
#include "language/core_library.h"
#include "language/strings.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"
#include "sound_files.h"
#include "support/library_calls.h"
#include "support/run_module.h"
#include "wma_file.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;
using kxtest::Frame;

// The library's commands by registered text.
template <class R, class... A>
R call(const char* text, A... args) {
  return kxtest::call<R>(soundLibrary(), text, args...);
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Stretches of sound separated by at least `gap` silent frames.
std::vector<kxtest::Span> segments(const std::vector<Frame>& frames, size_t gap = 200) {
  std::vector<kxtest::Span> out;
  size_t silent = gap;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].left || frames[i].right) {
      if (silent >= gap) out.push_back({i, i + 1});
      out.back().end = i + 1;
      silent = 0;
    } else {
      ++silent;
    }
  }
  return out;
}

class SoundLib : public kxtest::SoundDirTest {
 protected:
  void SetUp() override {
    SoundDirTest::SetUp();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path("mix.raw").c_str(), 1);
  }
  void TearDown() override {
    stop();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDirTest::TearDown();
  }
  void start(bool debug = false) {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
    run_state::set(debug, host_);
    ASSERT_TRUE(coreLibrary().create(cause));
    ASSERT_TRUE(soundLibrary().create(cause)) << cause;
    started_ = true;
  }
  void stop() {
    if (started_) {
      soundLibrary().destroy();
      coreLibrary().destroy();
      started_ = false;
    }
    run_state::clear();
    if (host_) HostSystem::destroy(host_);
    host_ = nullptr;
  }
  // Stops the library (closing the output) and reads the mix back.
  std::vector<Frame> mix() {
    sleepMs(60);  // the last buffers reach the file
    stop();
    return kxtest::readFrames(path("mix.raw"));
  }

  int32_t loadSound(const std::string& file) {
    return call<int32_t>("%LoadSound$filename", makeString(file));
  }
  int32_t loadWav(const std::string& name, const kxtest::SoundSpec& spec) {
    int32_t s = loadSound(writeWav(name, spec));
    EXPECT_NE(s, 0) << name;
    return s;
  }
  int32_t playSound(int32_t sound) { return call<int32_t>("%PlaySound%sound", sound); }
  bool playing(int32_t channel) { return call<int32_t>("%ChannelPlaying%channel", channel) != 0; }
  void stopChannel(int32_t channel) { call<void>("StopChannel%channel", channel); }
  void waitEnd(int32_t channel) {
    const auto start = Clock::now();
    while (playing(channel) && Clock::now() - start < std::chrono::seconds(30)) sleepMs(2);
    EXPECT_FALSE(playing(channel));
  }
  AudioDriver& driver() { return *activeAudioDriver(); }
  // Waits until the output has mixed `frames` more frames (a loaded machine's output may fall
  // behind the wall clock, so waits that shape the mix count frames, not milliseconds).
  void waitFrames(uint64_t frames) {
    const uint64_t target = driver().kit().framesRendered() + frames;
    const auto t0 = Clock::now();
    while (driver().kit().framesRendered() < target && Clock::now() - t0 < std::chrono::seconds(30))
      sleepMs(2);
  }
  // Lets a stream play `first` frames, pauses it for 3000 (it still counts as playing), resumes
  // it panned full left an octave up, and waits for its end.
  void pauseThenResumeLeftAnOctaveUp(int32_t channel, uint64_t first) {
    EXPECT_TRUE(playing(channel));
    waitFrames(first);
    call<void>("PauseChannel%channel", channel);
    waitFrames(3000);
    EXPECT_TRUE(playing(channel));
    call<void>("ResumeChannel%channel", channel);
    call<void>("ChannelPan%channel#pan", channel, -1.0f);
    call<void>("ChannelPitch%channel%pitch", channel, 88200);
    waitEnd(channel);
  }

  kxtest::RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
  bool started_ = false;
};

// Expected levels of a mono sample of value v at kit volume and pan.
double leftLevel(double v, int vol, int pan) {
  return v * vol * (255 - pan) / (255.0 * 255.0);
}
double rightLevel(double v, int vol, int pan) {
  return v * vol * pan / (255.0 * 255.0);
}

TEST_F(SoundLib, TheOutputOpensWithTheFirstSoundCommand) {
  start();
  // A program that plays nothing never opens the output.
  EXPECT_EQ(host_->device(DeviceKind::Audio), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(loadSound(path("missing.wav")), 0);
  EXPECT_NE(host_->device(DeviceKind::Audio), nullptr);
  // The device opens beside the program; once that has ended, it is the system's.
  driver().kit().settleOutput();
  EXPECT_EQ(driver().kit().output(), platform::AudioOutput::System);
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  // Stopped and started again, the library opens it afresh.
  stop();
  start();
  EXPECT_EQ(host_->device(DeviceKind::Audio), nullptr);
  EXPECT_NE(loadWav("c.wav", kxtest::constantSound(16000, 2205, 44100)), 0);
  EXPECT_EQ(host_->device(DeviceKind::Audio), activeAudioDriver());
}

TEST_F(SoundLib, PlaysAtItsVolumeAndPanLeftCentreRight) {
  start();
  int32_t s = loadWav("c.wav", kxtest::constantSound(16000, 2205, 44100));
  struct Case {
    float volume, pan;
    int kitVolume, kitPan;
  } cases[] = {{1.0f, -0.99f, 255, 1}, {0.5f, 0.0f, 127, 127}, {0.75f, 1.0f, 191, 255}};
  for (const Case& c : cases) {
    call<void>("SoundVolume%sound#volume", s, c.volume);
    call<void>("SoundPan%sound#pan", s, c.pan);
    EXPECT_EQ(fromHandle<Sound>(s)->volume, c.kitVolume);
    EXPECT_EQ(fromHandle<Sound>(s)->pan, c.kitPan);
    waitEnd(playSound(s));
    waitFrames(2000);
  }
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(segs[i].length(), 2205u) << i;
    const Frame f = frames[segs[i].begin + 1000];
    const Case& c = cases[i];
    EXPECT_NEAR(f.left, leftLevel(16000, c.kitVolume, c.kitPan), 3) << i;
    EXPECT_NEAR(f.right, rightLevel(16000, c.kitVolume, c.kitPan), 3) << i;
  }
}

TEST_F(SoundLib, SoundPitchAtDoubleRateHalvesTheLength) {
  start();
  int32_t s = loadWav("p.wav", kxtest::toneSound(441, 4410, 22050, 1, 16));
  waitEnd(playSound(s));
  waitFrames(2000);
  call<void>("SoundPitch%sound%pitch", s, 44100);
  waitEnd(playSound(s));
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_NEAR(static_cast<double>(segs[0].length()), 8820, 2);
  EXPECT_NEAR(static_cast<double>(segs[1].length()), 4410, 2);
}

TEST_F(SoundLib, ChannelVolumeZeroSilencesAPlayingVoice) {
  start();
  int32_t s = loadWav("v.wav", kxtest::constantSound(10000, 441, 44100));
  call<void>("LoopSound%sound", s);
  int32_t c = playSound(s);
  waitFrames(2000);
  call<void>("ChannelVolume%channel#volume", c, 0.0f);
  waitFrames(3000);
  EXPECT_TRUE(playing(c));
  call<void>("ChannelVolume%channel#volume", c, 1.0f);
  waitFrames(2000);
  call<void>("StopChannel%channel", c);
  EXPECT_FALSE(playing(c));
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 2u);  // the silence between: volume 0, still playing
}

TEST_F(SoundLib, PauseAndResume) {
  start();
  int32_t s = loadWav("r.wav", kxtest::constantSound(9000, 4410, 44100));
  int32_t c = playSound(s);
  waitFrames(1000);
  call<void>("PauseChannel%channel", c);
  waitFrames(4410);
  EXPECT_TRUE(playing(c));
  call<void>("ResumeChannel%channel", c);
  waitEnd(c);
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].length() + segs[1].length(), 4410u);
  EXPECT_GE(segs[1].begin - segs[0].end, 4410u);  // the frames mixed while paused
}

TEST_F(SoundLib, LoopingSoundKeepsGoingUntilStopped) {
  start();
  int32_t s = loadWav("l.wav", kxtest::constantSound(7000, 2205, 44100));  // 50 ms
  call<void>("LoopSound%sound", s);
  int32_t c = playSound(s);
  waitFrames(5 * 2205);
  EXPECT_TRUE(playing(c));
  call<void>("StopChannel%channel", c);
  EXPECT_FALSE(playing(c));
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_GE(segs[0].length(), 4u * 2205);
}

TEST_F(SoundLib, ChannelsAreRecycled) {
  start();
  int32_t shortSound = loadWav("s.wav", kxtest::constantSound(3000, 441, 44100));  // 10 ms
  // Long enough to go on playing through the test however slowly a loaded machine runs it.
  int32_t longSound = loadWav("g.wav", kxtest::constantSound(5000, 30 * 44100, 44100));
  // Two quick plays: two channels.
  int32_t a = playSound(shortSound);
  int32_t b = playSound(longSound);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  waitEnd(a);
  EXPECT_TRUE(playing(b));
  // The ended channel does nothing, even while its old voice plays something else.
  platform::AudioKit& kit = driver().kit();
  platform::VoiceHandle other = kit.playSample(fromHandle<Sound>(longSound)->sample);
  ASSERT_GE(other, 0);
  EXPECT_EQ(other & 0xFFF, fromHandle<SoundChannel>(a)->voice() & 0xFFF);
  EXPECT_FALSE(playing(a));
  call<void>("PauseChannel%channel", a);
  call<void>("StopChannel%channel", a);
  call<void>("ChannelVolume%channel#volume", a, 0.0f);
  EXPECT_TRUE(kit.isPlaying(other));
  kit.stopVoice(other);
  // An ended channel is handed out again and controls the new play.
  int32_t again = playSound(longSound);
  EXPECT_EQ(again, a);
  EXPECT_TRUE(playing(again));
  call<void>("StopChannel%channel", again);
  EXPECT_FALSE(playing(again));
  EXPECT_TRUE(playing(b));
  EXPECT_EQ(driver().channelCount(), 3u);  // the CD channel and the two sound channels
  // Handles that are no channel do nothing.
  for (int32_t bogus : {0, 12345, longSound}) {
    EXPECT_FALSE(playing(bogus));
    call<void>("StopChannel%channel", bogus);
    call<void>("ChannelPitch%channel%pitch", bogus, 100);
  }
}

TEST_F(SoundLib, SoundVolumeZeroKeepsTheSamplesVolume) {
  start();
  int32_t s = loadWav("z.wav", kxtest::constantSound(12000, 2205, 44100));
  call<void>("SoundVolume%sound#volume", s, 0.0f);
  call<void>("SoundPan%sound#pan", s, -1.0f);  // stored as 0: the pan stays too
  EXPECT_EQ(fromHandle<Sound>(s)->volume, 0);
  EXPECT_EQ(fromHandle<Sound>(s)->pan, 0);
  waitEnd(playSound(s));
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 1u);
  const Frame f = frames[segs[0].begin + 1000];
  EXPECT_NEAR(f.left, leftLevel(12000, 255, 128), 3);
  EXPECT_NEAR(f.right, rightLevel(12000, 255, 128), 3);
}

TEST_F(SoundLib, SettingsAffectOnlyLaterPlays) {
  start();
  int32_t s = loadWav("k.wav", kxtest::constantSound(12000, 44100, 44100));
  int32_t c = playSound(s);
  call<void>("SoundVolume%sound#volume", s, 0.25f);  // stored as 63
  waitFrames(2000);
  call<void>("StopChannel%channel", c);
  waitFrames(2000);
  c = playSound(s);
  waitFrames(2000);
  call<void>("StopChannel%channel", c);
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_NEAR(frames[segs[0].end - 10].left, leftLevel(12000, 255, 128), 3);
  EXPECT_NEAR(frames[segs[1].end - 10].left, leftLevel(12000, 63, 128), 3);
}

TEST_F(SoundLib, FreeSoundStopsItsVoices) {
  start();
  int32_t s = loadWav("f.wav", kxtest::constantSound(8000, 441, 44100));
  call<void>("LoopSound%sound", s);
  int32_t c1 = playSound(s);
  int32_t c2 = playSound(s);
  waitFrames(2000);
  call<void>("FreeSound%sound", s);
  EXPECT_FALSE(playing(c1));
  EXPECT_FALSE(playing(c2));
  EXPECT_EQ(driver().soundCount(), 0u);
  call<void>("FreeSound%sound", s);  // freed already, and 0: nothing happens
  call<void>("FreeSound%sound", 0);
  sleepMs(50);
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 1u);
}

TEST_F(SoundLib, LoadsRealFilesAndRefusesOthers) {
  start();
  EXPECT_EQ(loadSound(path("missing.wav")), 0);
  EXPECT_EQ(call<int32_t>("%LoadSound$filename", Str{}), 0);
  for (int bits : {8, 16})
    for (int channels : {1, 2})
      for (int rate : {11025, 22050, 44100, 48000}) {
        int32_t s = loadWav("t.wav", kxtest::toneSound(300, 2000, rate, channels, bits));
        ASSERT_NE(s, 0);
        EXPECT_EQ(fromHandle<Sound>(s)->frequency, rate);
        EXPECT_EQ(fromHandle<Sound>(s)->pan, channels == 2 ? -1 : 128);
        EXPECT_EQ(fromHandle<Sound>(s)->volume, 255);
        EXPECT_EQ(fromHandle<Sound>(s)->priority, 255);
        EXPECT_NE(playSound(s), 0);
      }
  for (const char* f : {"/usr/share/sounds/sound-icons/cembalo-1.wav",
                        "/usr/share/sounds/freedesktop/stereo/bell.oga"}) {
    int32_t s = loadSound(f);
    ASSERT_NE(s, 0) << f << " (run ./setup.sh)";
    EXPECT_NE(playSound(s), 0);
  }
}

TEST_F(SoundLib, WithoutADeviceTheSilentOutputStillEndsPlaysOnTime) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  start();
  // The output starts opening with the first sound command; the first play waits for the
  // open to end and says once that the output is silent.
  int32_t s = loadWav("q.wav", kxtest::constantSound(1000, 5512, 22050));  // 0.25 s
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  stopChannel(playSound(s));
  stopChannel(playSound(s));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kxtest::lines(err).size(), 1u) << err;
  EXPECT_NE(err.find("no sound output"), std::string::npos) << err;
  EXPECT_EQ(driver().kit().output(), platform::AudioOutput::Silent);
  // Twice, each time after the output has been idle (it then only counts time and sleeps): a
  // play neither takes the idle time as played nor waits for the output's next look.
  for (int round = 0; round < 2; ++round) {
    sleepMs(400);
    const auto t0 = Clock::now();
    int32_t c = playSound(s);
    EXPECT_TRUE(playing(c));
    waitEnd(c);
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_GE(took, 0.23) << round;
    EXPECT_LT(took, 0.9) << round;  // the idle output sleeps a second at a time
  }
}

// ---- Music: streams and songs ----

int32_t playMusic(const std::string& name) {
  return call<int32_t>("%PlayMusic$midifile", makeString(name));
}

TEST_F(SoundLib, WavStreamPausesResumesPitchesAndPans) {
  start();
  writeWav("stream.wav", kxtest::constantSound(10000, 22050, 44100));  // half a second
  int32_t c = playMusic(path("stream.wav"));
  ASSERT_NE(c, 0);
  pauseThenResumeLeftAnOctaveUp(c, 2000);
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_NEAR(static_cast<double>(segs[0].length() + 2 * segs[1].length()), 22050, 1100);
  const Frame f = frames[segs[1].end - 20];
  EXPECT_NEAR(f.left, 10000, 3);  // pan 0: all on the left
  EXPECT_EQ(f.right, 0);
}

TEST_F(SoundLib, Mp3StreamPlays) {
  start();
  ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is missing: run ./setup.sh";
  std::string wav = writeWav("src.wav", kxtest::toneSound(440, 22050, 44100, 2, 16));
  std::string cmd = "sox " + wav + " " + path("tune.mp3") + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (libsox-fmt-mp3 is installed by setup.sh)";
  int32_t c = playMusic(path("tune.mp3"));
  ASSERT_NE(c, 0);
  waitEnd(c);
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_NEAR(static_cast<double>(segs[0].length()), 22050, 3000);
}

// The frequency of the tone on the left of frames [from, to) of the mix, from the times it
// rises from below -1000 to above 1000 (low-level noise makes no crossings).
double leftHz(const std::vector<Frame>& frames, size_t from, size_t to) {
  int ups = 0;
  size_t first = 0, last = 0;
  bool low = false;
  for (size_t i = from; i < to; ++i) {
    if (frames[i].left < -1000) low = true;
    if (low && frames[i].left > 1000) {
      low = false;
      if (ups++ == 0) first = i;
      last = i;
    }
  }
  return ups < 2 ? 0.0 : (ups - 1) * 44100.0 / static_cast<double>(last - first);
}

TEST_F(SoundLib, WmaStreamPausesResumesPitchesAndPans) {
  start();
  std::string cause;
  ASSERT_TRUE(kxtest::writeWmaTones(path("tune.wma"), {441}, 0.3, 22050, 44100, cause)) << cause;
  int32_t c = playMusic(path("tune.wma"));
  ASSERT_NE(c, 0);
  pauseThenResumeLeftAnOctaveUp(c, 6000);
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 2u);
  // Before the pause at its own rate; after it an octave up, twice as fast, all on the left.
  EXPECT_NEAR(leftHz(frames, segs[0].begin + 500, segs[0].end - 500), 441, 5);
  EXPECT_NEAR(leftHz(frames, segs[1].begin + 500, segs[1].end - 500), 882, 10);
  EXPECT_NEAR(static_cast<double>(segs[0].length() + 2 * segs[1].length()), 22050, 2100);
  int leftPeak = 0, rightPeak = 0;
  for (size_t i = segs[1].begin + 500; i < segs[1].end - 500; ++i) {
    leftPeak = std::max(leftPeak, std::abs(static_cast<int>(frames[i].left)));
    rightPeak = std::max(rightPeak, std::abs(static_cast<int>(frames[i].right)));
  }
  EXPECT_GT(leftPeak, 5000);
  EXPECT_EQ(rightPeak, 0);
}

TEST_F(SoundLib, AsfFilesAreKnownByTheirBytes) {
  start();
  std::string cause;
  // An ASF file under another streamed name plays; a WAV file named .wma plays too.
  ASSERT_TRUE(kxtest::writeWmaTones(path("asf.mp3"), {441}, 0.3, 4096, 22050, cause)) << cause;
  writeWav("wav.wma", kxtest::constantSound(7000, 4410, 44100));
  for (const char* name : {"asf.mp3", "wav.wma"}) {
    int32_t c = playMusic(path(name));
    ASSERT_NE(c, 0) << name;
    waitEnd(c);
    waitFrames(2000);
  }
  auto segs = segments(mix());
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_NEAR(static_cast<double>(segs[0].length()), 8192, 2100);
  EXPECT_NEAR(static_cast<double>(segs[1].length()), 4410, 10);
}

TEST_F(SoundLib, SameNameGivesTheSameChannelAndRestarts) {
  start();
  writeWav("a.wav", kxtest::constantSound(6000, 44100, 44100));
  writeWav("A.wav", kxtest::constantSound(6000, 44100, 44100));
  int32_t c = playMusic(path("a.wav"));
  ASSERT_NE(c, 0);
  sleepMs(30);
  call<void>("StopChannel%channel", c);
  EXPECT_FALSE(playing(c));
  EXPECT_EQ(playMusic(path("a.wav")), c);
  EXPECT_TRUE(playing(c));
  int32_t other = playMusic(path("A.wav"));  // another name: another entry
  EXPECT_NE(other, 0);
  EXPECT_NE(other, c);
  // An upper-case .WAV takes the song path, which plays sound files too: another entry.
  writeWav("loud.WAV", kxtest::constantSound(6000, 4410, 44100));
  const int32_t song = playMusic(path("loud.WAV"));
  EXPECT_NE(song, 0);
  EXPECT_NE(song, c);
  call<void>("StopChannel%channel", song);
  EXPECT_EQ(playMusic(path("missing.wav")), 0);
  EXPECT_EQ(playMusic(path("missing.mod")), 0);
  EXPECT_EQ(call<int32_t>("%PlayMusic$midifile", Str{}), 0);
  call<void>("StopChannel%channel", other);
  call<void>("StopChannel%channel", c);
}

// Writes a tone in one of libsndfile's formats (Opus among them, which sox does not write).
void writeWithSndfile(const std::string& file, int format, int rate, int frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << file << ": " << sf_strerror(nullptr);
  const kxtest::SoundSpec tone = kxtest::toneSound(440, frames, rate, 1, 16);
  EXPECT_EQ(sf_write_short(f, tone.samples.data(), frames), frames);
  sf_close(f);
}

// The song path plays every sound file the stream path plays, whatever its name, as a song: at
// the song volume, with pitch and pan left alone. Each file holds a half-second tone.
TEST_F(SoundLib, SoundFilesOfAnyNameAndKindPlayAsSongs) {
  ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is missing: run ./setup.sh";
  const std::string tone = writeWav("tone.wav", kxtest::toneSound(440, 22050, 44100, 1, 16));
  struct Case {
    const char* name;
    const char* sox;  // made from tone.wav with sox, else written with libsndfile
    int format;
  } cases[] = {
      {"tune.ogg", "", 0},
      {"tune.flac", "", 0},
      {"TUNE.WAV", "-t wav", 0},
      {"tune.opus", nullptr, SF_FORMAT_OGG | SF_FORMAT_OPUS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sox) {
      const std::string cmd = "sox " + tone + " " + c.sox + " " + path(c.name) + " 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    } else {
      writeWithSndfile(path(c.name), c.format, 48000, 24000);
    }
    start();
    const int32_t song = playMusic(path(c.name));
    ASSERT_NE(song, 0);
    waitEnd(song);
    waitFrames(4410);  // a gap between the two plays
    call<void>("ChannelVolume%channel#volume", song, 0.5f);
    EXPECT_EQ(playMusic(path(c.name)), song);  // again, at half the song volume
    call<void>("ChannelPitch%channel%pitch", song, 88200);
    call<void>("ChannelPan%channel#pan", song, -1.0f);
    waitEnd(song);
    const auto frames = mix();
    const auto segs = segments(frames, 2000);
    ASSERT_EQ(segs.size(), 2u);
    int peak[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(static_cast<double>(segs[i].length()), 22050, 2205) << i;  // pitch ignored
      for (size_t f = segs[i].begin; f < segs[i].end; ++f)
        peak[i] = std::max(peak[i], std::abs(static_cast<int>(frames[f].right)));
    }
    EXPECT_GT(peak[1], 0);  // the pan left the right side as it was
    EXPECT_NEAR(static_cast<double>(peak[1]) / peak[0], 0.5, 0.06);
  }
}

TEST_F(SoundLib, ModuleSongPlaysAndIgnoresPitchAndPan) {
  start();
  kxtest::writeBytes(path("tune.mod"), kxtest::modBytes());
  int32_t c = playMusic(path("tune.mod"));
  ASSERT_NE(c, 0);
  EXPECT_TRUE(playing(c));
  call<void>("ChannelPan%channel#pan", c, -1.0f);
  call<void>("ChannelPitch%channel%pitch", c, 1000);
  waitFrames(4410);
  EXPECT_TRUE(playing(c));
  call<void>("ChannelVolume%channel#volume", c, 0.0f);
  waitFrames(2000);
  EXPECT_TRUE(playing(c));
  call<void>("StopChannel%channel", c);
  EXPECT_FALSE(playing(c));
  auto frames = mix();
  auto segs = segments(frames, 1000);
  ASSERT_EQ(segs.size(), 1u);
  int rightPeak = 0;
  for (size_t i = segs[0].begin; i < segs[0].end; ++i)
    rightPeak = std::max(rightPeak, std::abs(static_cast<int>(frames[i].right)));
  EXPECT_GT(rightPeak, 1000);                        // the pan did not move the song to the left
  EXPECT_LT(segs[0].length(), 44100u * 200 / 1000);  // volume 0 silenced it
}

TEST_F(SoundLib, MidiSongPlays) {
  start();
  kxtest::writeBytes(path("tune.mid"), kxtest::midiBytes());
  int32_t c = playMusic(path("tune.mid"));
  ASSERT_NE(c, 0) << "needs the General MIDI soundfont that setup.sh installs";
  waitEnd(c);
  auto segs = segments(mix(), 2000);
  ASSERT_GE(segs.size(), 1u);
  EXPECT_GT(segs[0].length(), 44100u / 2);
}

TEST_F(SoundLib, BadMusicFilesGiveZero) {
  start();
  std::vector<uint8_t> garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  for (const char* name :
       {"g.wav", "g.mp3", "g.mp2", "g.raw.ogg", "g.mod", "g.xm", "g.mid", "g.wma", "g.asf"}) {
    kxtest::writeBytes(path(name), garbage);
    EXPECT_EQ(playMusic(path(name)), 0) << name;
  }
  // ASF files: garbage after the header's GUID, and a real one cut inside its header.
  std::string cause;
  ASSERT_TRUE(kxtest::writeWmaTones(path("w.wma"), {441}, 0.3, 4096, 22050, cause)) << cause;
  std::ifstream in(path("w.wma"), std::ios::binary);
  const std::vector<uint8_t> wma((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  ASSERT_GT(wma.size(), 400u);
  std::vector<uint8_t> asfGarbage = garbage;
  std::copy(wma.begin(), wma.begin() + 16, asfGarbage.begin());
  kxtest::writeBytes(path("ga.asf"), asfGarbage);
  EXPECT_EQ(playMusic(path("ga.asf")), 0);
  for (size_t n : {size_t{10}, size_t{200}, size_t{400}}) {
    const std::string name = "cut" + std::to_string(n) + ".wma";
    kxtest::writeBytes(path(name), std::vector<uint8_t>(wma.begin(), wma.begin() + n));
    EXPECT_EQ(playMusic(path(name)), 0) << name;
  }
  auto mod = kxtest::modBytes();
  kxtest::writeBytes(path("cut.mod"), std::vector<uint8_t>(mod.begin(), mod.begin() + 600));
  EXPECT_EQ(playMusic(path("cut.mod")), 0);
  auto midi = kxtest::midiBytes();
  kxtest::writeBytes(path("cut.mid"), std::vector<uint8_t>(midi.begin(), midi.begin() + 10));
  EXPECT_EQ(playMusic(path("cut.mid")), 0);
  // Headerless PCM plays whatever it holds.
  kxtest::writeBytes(path("pcm.raw"), std::vector<uint8_t>(4 * 4410, 0x10));
  int32_t raw = playMusic(path("pcm.raw"));
  EXPECT_NE(raw, 0);
  waitEnd(raw);
}

// ---- CD audio from a CUE sheet image ----

// Three audio tracks of 25 sectors (a third of a second) each, track k holding the constant
// value 3000 k on both sides.
class CdImage : public SoundLib {
 protected:
  static constexpr size_t kTrackFrames = 25 * 588;
  void SetUp() override {
    SoundLib::SetUp();
    std::vector<uint8_t> bin;
    for (int track = 1; track <= 3; ++track)
      for (size_t i = 0; i < 2 * kTrackFrames; ++i) kxtest::putLe(bin, 3000u * track, 2);
    kxtest::writeBytes(path("disc.bin"), bin);
    const std::string cue =
        "FILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:00:25\n"
        "  TRACK 03 AUDIO\n    INDEX 01 00:00:50\n";
    kxtest::writeBytes(path("disc.cue"), std::vector<uint8_t>(cue.begin(), cue.end()));
    platform::AudioKit::setCdDevice(path("disc.cue"));
  }
  void TearDown() override {
    platform::AudioKit::setCdDevice("");
    SoundLib::TearDown();
  }
  int32_t playTrack(int track, int mode) {
    return call<int32_t>("%PlayCDTrack%track%mode=1", track, mode);
  }
  void waitCdEnd() {
    const auto t0 = Clock::now();
    while (driver().kit().cdPlaying() && Clock::now() - t0 < std::chrono::seconds(30)) sleepMs(2);
    EXPECT_FALSE(driver().kit().cdPlaying());
  }
};

TEST_F(CdImage, ModeOnePlaysTheTrackOnce) {
  start();
  int32_t cd = playTrack(2, 1);
  EXPECT_EQ(cd, handleOf(driver().cdChannel()));
  EXPECT_TRUE(driver().kit().cdPlaying());
  call<void>("ChannelPitch%channel%pitch", cd, 1000);  // nothing on the CD channel
  call<void>("ChannelPan%channel#pan", cd, -1.0f);
  waitCdEnd();
  EXPECT_TRUE(playing(cd));  // the CD channel always reads as playing
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].length(), kTrackFrames);
  for (size_t i = segs[0].begin; i < segs[0].end; i += 997) {
    EXPECT_EQ(frames[i].left, 6000) << i;
    EXPECT_EQ(frames[i].right, 6000) << i;
  }
}

TEST_F(CdImage, ModeTwoRepeatsTheTrack) {
  start();
  int32_t cd = playTrack(2, 2);
  waitFrames(5 * kTrackFrames / 2);
  EXPECT_TRUE(driver().kit().cdPlaying());
  call<void>("StopChannel%channel", cd);
  EXPECT_FALSE(driver().kit().cdPlaying());
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_GE(segs[0].length(), 2 * kTrackFrames);
  for (size_t i = segs[0].begin; i < segs[0].end; i += 997) EXPECT_EQ(frames[i].left, 6000) << i;
}

TEST_F(CdImage, ModeThreeRunsOnThroughTheLastTrack) {
  start();
  playTrack(2, 3);
  waitCdEnd();
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].length(), 2 * kTrackFrames);
  EXPECT_EQ(frames[segs[0].begin + 10].left, 6000);
  EXPECT_EQ(frames[segs[0].end - 10].left, 9000);
}

TEST_F(CdImage, OtherModesPlayOnceAndVolumeApplies) {
  start();
  int32_t cd = playTrack(1, 7);
  call<void>("ChannelVolume%channel#volume", cd, 0.5f);  // 127
  waitCdEnd();
  auto frames = mix();
  auto segs = segments(frames);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].length(), kTrackFrames);
  EXPECT_NEAR(frames[segs[0].end - 10].left, 3000 * 127 / 255, 2);
}

TEST_F(CdImage, WithoutADiscTheChannelIsStillGiven) {
  platform::AudioKit::setCdDevice(path("nothing-here.cue"));
  start();
  int32_t cd = playTrack(2, 1);
  EXPECT_NE(cd, 0);
  EXPECT_TRUE(playing(cd));
  EXPECT_FALSE(driver().kit().cdPlaying());
  EXPECT_EQ(playTrack(9, 1), cd);  // no such track on the image either
  platform::AudioKit::setCdDevice(path("disc.cue"));
  EXPECT_EQ(playTrack(9, 1), cd);
  EXPECT_FALSE(driver().kit().cdPlaying());
}

}  // namespace
}  // namespace kx
