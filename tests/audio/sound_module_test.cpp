// The sound commands through the real linker and run frame: a module run by kxrun in a fresh
// directory plays and controls channels; the Sound checks end the program with "Sound does not
// exist" in debug mode and without it; without a sound device the program starts on the silent
// output and says so once; under virtual time the mix keeps the program's clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
  // Runs kxrun on the module in the test's folder; a run that hangs is ended after a minute
  // (status 124), so a broken load cannot hang the suite. `environment` adds NAME=VALUE pairs.
  kxtest::ProcessResult run(const std::string& module, bool debug, const char* audio = "dummy",
                            bool virtualTime = false,
                            const std::vector<std::string>& environment = {}) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir_,
                                     std::string("SDL_AUDIODRIVER=") + audio};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.insert(argv.end(), {"timeout", "60", std::string(KX_BIN_DIR) + "/kxrun"});
    if (debug) argv.push_back("--debug");
    if (virtualTime) argv.push_back("--virtual-time");
    argv.push_back(kxtest::modulePath(module));
    return kxtest::runProcess(argv);
  }
};

// What sound_commands logs; in debug mode the failed load of the missing file says why.
std::vector<std::string> commandsLog(bool debug) {
  std::vector<std::string> log = {
      "onLog: missing 0", "onLog: loaded 1",   "onLog: channels 1",
      "onLog: playing 1", "onLog: paused 1",   "onLog: stopped 0",
      "onLog: other 1",   "onLog: zero 0",     "onLog: sound as channel 0",
      "onLog: freed 0",   "onLog: reloaded 1", "onEnd: Program has ended",
  };
  if (debug) log.insert(log.begin(), "onLog: LoadSound(\"missing.wav\"): no such file");
  return log;
}

TEST_F(SoundModule, CommandsInBothModes) {
  for (bool debug : {true, false}) {
    kxtest::ProcessResult r = run("sound_commands", debug);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), commandsLog(debug)) << "debug " << debug;
  }
}

TEST_F(SoundModule, WithoutADeviceStartsSilentlyAndSaysSoOnce) {
  kxtest::ProcessResult r = run("sound_commands", true, "no-such-driver");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> got = lines(r.err);
  // Said once, at the first play (loading needs no output): after the loads' log lines.
  ASSERT_GE(got.size(), 4u);
  EXPECT_NE(got[3].find("no sound output"), std::string::npos) << r.err;
  got.erase(got.begin() + 3);
  EXPECT_EQ(got, commandsLog(true));  // every command behaves as usual
}

// ALSA, tried by SDL, prints errors of its own when it finds no device (here: a device name
// that names none, the same on every machine); only our one line may reach standard error.
TEST_F(SoundModule, TheSoundLibrariesOwnErrorsStayQuiet) {
  kxtest::ProcessResult r =
      run("sound_commands", false, "alsa", false, {"AUDIODEV=kx-no-such-device"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> got = lines(r.err);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[2].rfind("kestrix: no sound output (", 0), 0u) << r.err;
  got.erase(got.begin() + 2);
  EXPECT_EQ(got, commandsLog(false)) << r.err;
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

// Each load opens its file only when it is a regular file, so FIFOs named like sound files and
// images give 0 at once (the run would hang in open otherwise; the time limit ends it). In debug
// mode each failed load says in the log which file and why; without it the run is silent.
TEST_F(SoundModule, FailedLoadsGiveZeroAtOnceAndSayWhyInDebugMode) {
  for (const char* fifo : {"fifo.wav", "fifo.mp3", "fifo.wma", "fifo.mod", "fifo.png", "fifo.bmp"})
    ASSERT_EQ(mkfifo(path(fifo).c_str(), 0600), 0) << fifo;
  std::vector<uint8_t> noise(3000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
  kxtest::writeBytes(path("noise.ogg"), noise);
  ASSERT_EQ(std::system("command -v sox >/dev/null"), 0) << "sox is missing: run ./setup.sh";
  // Six minutes of stereo silence: a few kilobytes of Ogg, too long to hold as a sample.
  const std::string sox = "sox -D -n -r 44100 -c 2 " + path("long.ogg") + " trim 0 360 2>/dev/null";
  ASSERT_EQ(std::system(sox.c_str()), 0) << sox;
  const std::string tune = writeWav("tune.wav", kxtest::toneSound(440, 11025, 22050, 1, 16));
  for (const char* name : {"tune.ogg", "tune.flac"}) {
    const std::string cmd = "sox " + tune + " " + path(name) + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  writeWav("TUNE.WAV", kxtest::toneSound(440, 11025, 22050, 1, 16));

  const std::vector<std::string> results = {
      "onLog: fifo sound 0",     "onLog: fifo wav music 0",  "onLog: fifo mp3 music 0",
      "onLog: fifo wma music 0", "onLog: fifo song 0",       "onLog: missing sound 0",
      "onLog: noise music 0",    "onLog: long sound 0",      "onLog: long music 1",
      "onLog: ogg song 1",       "onLog: flac song 1",       "onLog: upper-case WAV song 1",
      "onLog: fifo image 0",     "onLog: fifo anim image 0", "onEnd: Program has ended",
  };
  kxtest::ProcessResult quiet = run("sound_loads", false);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(lines(quiet.err), results);

  kxtest::ProcessResult r = run("sound_loads", true);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> reasons = {
      "LoadSound(\"fifo.wav\"): not a regular file",
      "PlayMusic(\"fifo.wav\"): not a regular file",
      "PlayMusic(\"fifo.mp3\"): not a regular file",
      "PlayMusic(\"fifo.wma\"): not a regular file",
      "PlayMusic(\"fifo.mod\"): not a regular file",
      "LoadSound(\"boom.wav\"): no such file",
      "PlayMusic(\"noise.ogg\"): not a song or sound file",
      "LoadSound(\"long.ogg\"): too long for a sound",
      "LoadImage(\"fifo.png\"): not a regular file",
      "LoadAnimImage(\"fifo.bmp\"): not a regular file",
  };
  // The reasons, in the order of the loads, and otherwise the same lines.
  std::vector<std::string> got = lines(r.err), withoutReasons;
  size_t next = 0;
  for (const std::string& line : got) {
    if (next < reasons.size() && line.rfind("onLog: " + reasons[next], 0) == 0) {
      ++next;
      continue;
    }
    withoutReasons.push_back(line);
  }
  EXPECT_EQ(next, reasons.size()) << r.err;
  EXPECT_EQ(withoutReasons, results) << r.err;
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
