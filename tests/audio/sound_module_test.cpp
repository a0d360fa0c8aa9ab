// The sound commands through the real linker and run frame: a module run by kxrun in a fresh
// directory plays and controls channels; the Sound checks end the program with "Sound does not
// exist" in debug mode and without it; without a sound device the program starts on the silent
// output and says so once.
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
  kxtest::ProcessResult run(const std::string& module, bool debug, const char* audio = "dummy") {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir_,
                                     std::string("SDL_AUDIODRIVER=") + audio,
                                     std::string(KX_BIN_DIR) + "/kxrun"};
    if (debug) argv.push_back("--debug");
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
