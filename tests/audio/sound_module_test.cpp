// The sound commands through the real linker and run frame: a module run by kxrun in a fresh
// directory plays and controls channels; the Sound checks end the program with "Sound does not
// exist" in debug mode and without it; without a sound device the program starts on the silent
// output and says so once; under virtual time the mix keeps the program's clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sound_files.h"
#include "support/run_module.h"

namespace {

using kxtest::lines;

class SoundModule : public kxtest::SoundDirTest {
 protected:
  void SetUp() override {
    SoundDirTest::SetUp();
    writeWav("beep.wav", kxtest::constantSound(5000, 11025, 22050));
  }
  kxtest::ProcessResult run(const std::string& module, bool debug, const char* audio = "dummy",
                            bool virtualTime = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir_,
                                     std::string("SDL_AUDIODRIVER=") + audio,
                                     std::string(KX_BIN_DIR) + "/kxrun"};
    if (debug) argv.push_back("--debug");
    if (virtualTime) argv.push_back("--virtual-time");
    argv.push_back(kxtest::modulePath(module));
    return kxtest::runProcess(argv);
  }
};

const std::vector<std::string> kCommandsLog = {
    "onLog: missing 0", "onLog: loaded 1",   "onLog: channels 1",
    "onLog: playing 1", "onLog: paused 1",   "onLog: stopped 0",
    "onLog: other 1",   "onLog: zero 0",     "onLog: sound as channel 0",
    "onLog: freed 0",   "onLog: reloaded 1", "onEnd: Program has ended",
};

TEST_F(SoundModule, CommandsInBothModes) {
  for (bool debug : {true, false}) {
    kxtest::ProcessResult r = run("sound_commands", debug);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), kCommandsLog) << "debug " << debug;
  }
}

TEST_F(SoundModule, WithoutADeviceStartsSilentlyAndSaysSoOnce) {
  kxtest::ProcessResult r = run("sound_commands", true, "no-such-driver");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> got = lines(r.err);
  // Said once, at the first play (loading needs no output): after the load's log line.
  ASSERT_GE(got.size(), 3u);
  EXPECT_NE(got[2].find("no sound output"), std::string::npos) << r.err;
  got.erase(got.begin() + 2);
  EXPECT_EQ(got, kCommandsLog);  // every command behaves as usual
}

// Under virtual time every change lands at the moment the program makes it and the mix moves
// only with the clock, so the times are exact and two runs say the same.
TEST_F(SoundModule, VirtualTimeFollowsTheProgramsClockExactly) {
  writeWav("half.wav", kxtest::constantSound(5000, 22050, 44100));
  writeWav("one.wav", kxtest::constantSound(5000, 44100, 44100, 2));
  const std::vector<std::string> expected = {
      "onLog: long pause, playing after the resume 1",
      "onLog: long pause, ended at 1300",
      "onLog: short pause, playing at 590 1",
      "onLog: short pause, playing at 610 0",
      "onLog: same channel 1",
      "onLog: restarted, playing at 1490 1",
      "onLog: restarted, playing at 1510 0",
      "onLog: pitched stream, playing at 590 1",
      "onLog: pitched stream, playing at 610 0",
      "onLog: stream, ended at 1000",
      "onLog: slow sound, ended at 1000",
      "onLog: after ten hours, loop playing 1",
      "onLog: after ten hours, once playing 0",
      "onEnd: Program has ended",
  };
  kxtest::ProcessResult first = run("sound_virtual_time", true, "dummy", true);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(lines(first.err), expected);
  kxtest::ProcessResult second = run("sound_virtual_time", true, "dummy", true);
  EXPECT_EQ(second.err, first.err);
}

TEST_F(SoundModule, FreedOrZeroSoundEndsTheProgramInEveryRun) {
  for (int n = 1; n <= 6; ++n)
    for (bool debug : {true, false}) {
      kxtest::ProcessResult r = run("sound_error_" + std::to_string(n), debug);
      EXPECT_EQ(r.status, 1) << r.err;  // kxrun's status after a runtime error
      EXPECT_EQ(lines(r.err),
                (std::vector<std::string>{"onLog: before", "onError: Sound does not exist"}))
          << "case " << n << " debug " << debug;
    }
}

}  // namespace
