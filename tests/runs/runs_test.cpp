// kxrun's deterministic runs: virtual time (the clock, Delay, the vertical blank and the date
// move only while the program waits), --frames, --screenshot, --watch, and record and replay
// of what a run reads from outside, with foreign, corrupt and exhausted recordings refused.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system/recording.h"
#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;
using kxtest::lines;

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A time zone far from UTC: virtual runs show the same dates in every zone.
    setenv("TZ", "JST-9", 1);
    dir_ = fs::temp_directory_path() /
           ("kx-runs-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  kxtest::ProcessResult kxrun(std::vector<std::string> args, const std::string& module) {
    std::vector<std::string> argv = {std::string(KX_BIN_DIR) + "/kxrun"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(kxtest::modulePath(module));
    return kxtest::runProcess(argv);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  fs::path dir_;
};

TEST_F(Runs, VirtualTimeDelayMovesTheClockByExactlyTheTimeWaited) {
  for (int run = 0; run < 2; ++run) {
    kxtest::ProcessResult r = kxrun({"--virtual-time"}, "runs_clock");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                                "onLog: start 100000",  // virtual time starts at a fixed value
                                "onLog: delay1000 1000",
                                "onLog: delay0 0",
                                "onLog: 01 Jan 2000 12:00:01",
                                "onEnd: Program has ended",
                            }))
        << "run " << run;
  }
}

TEST_F(Runs, FramesEndTheRunQuietlyAndWatchLinesRepeat) {
  const std::vector<std::string> args = {"--virtual-time", "--frames", "120", "--watch",
                                         "frame,time,#Ball"};
  kxtest::ProcessResult a = kxrun(args, "runs_frames");
  kxtest::ProcessResult b = kxrun(args, "runs_frames");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.err, "") << "a quiet end reports nothing";
  std::vector<std::string> got = lines(a.out);
  ASSERT_EQ(got.size(), 120u);
  EXPECT_EQ(got[0], "frame 1 frame=1 time=0 #Ball=0");
  EXPECT_EQ(got[9], "frame 10 frame=10 time=150 #Ball=1");
  // Flip 1 waits for the next vertical blank of a 60 Hz display: 60 frames a virtual second.
  EXPECT_EQ(got[60], "frame 61 frame=61 time=1000 #Ball=6");
  EXPECT_EQ(got[119], "frame 120 frame=120 time=1983 #Ball=12");
  EXPECT_EQ(a.out, b.out);
}

TEST_F(Runs, ATimerAndTheDisplayInterleaveAtTheirNominalRates) {
  const std::vector<std::string> args = {"--virtual-time", "--frames", "181", "--watch",
                                         "frames,ticks,time"};
  kxtest::ProcessResult a = kxrun(args, "runs_timer");
  ASSERT_EQ(a.status, 0) << a.err;
  std::vector<std::string> got = lines(a.out);
  ASSERT_EQ(got.size(), 181u);
  // The watch line follows each Flip, before the loop counts it: every virtual second holds
  // 60 frames of the 60 Hz display and 30 ticks of the 30 Hz timer (a period of 33 ms).
  EXPECT_EQ(got[2], "frame 3 frames=2 ticks=1 time=33");
  EXPECT_EQ(got[60], "frame 61 frames=60 ticks=30 time=1000");
  EXPECT_EQ(got[120], "frame 121 frames=120 ticks=60 time=2000");
  EXPECT_EQ(got[180], "frame 181 frames=180 ticks=90 time=3000");
  kxtest::ProcessResult b = kxrun(args, "runs_timer");
  EXPECT_EQ(a.out, b.out);
}

// A 16-bit mono PCM WAV file of the given length at 44,100 Hz: a quiet square wave.
void writeWav(const std::string& p, int frames) {
  std::string d;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d.push_back(static_cast<char>(v >> (8 * i)));
  };
  d += "RIFF";
  put(36 + frames * 2, 4);
  d += "WAVEfmt ";
  put(16, 4);
  put(1, 2);      // PCM
  put(1, 2);      // mono
  put(44100, 4);  // frames a second
  put(88200, 4);  // bytes a second
  put(2, 2);      // bytes a frame
  put(16, 2);     // bits a sample
  d += "data";
  put(frames * 2, 4);
  for (int i = 0; i < frames; ++i) put((i / 50) % 2 ? 3000 : static_cast<uint16_t>(-3000), 2);
  std::ofstream(p, std::ios::binary) << d;
}

TEST_F(Runs, AHalfSecondSoundPlaysForHalfASecondOfVirtualTime) {
  writeWav(path("half.wav"), 22050);
  std::vector<std::string> argv = {"/usr/bin/env",   "-C",
                                   dir_.string(),    std::string(KX_BIN_DIR) + "/kxrun",
                                   "--virtual-time", kxtest::modulePath("runs_sound")};
  for (int run = 0; run < 2; ++run) {
    kxtest::ProcessResult r = kxtest::runProcess(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    // Polled every 10 ms: the first poll at or after 500 ms finds it ended.
    EXPECT_NE(r.err.find("onLog: played 500\n"), std::string::npos) << r.err;
  }
}

TEST_F(Runs, ScreenshotsShowWhatWasDrawnAndRepeatByteForByte) {
  for (const char* sub : {"a", "b"}) {
    fs::create_directories(dir_ / sub);
    kxtest::ProcessResult r =
        kxrun({"--virtual-time", "--frames", "12", "--screenshot", "1,10-11", "--shots", path(sub)},
              "runs_frames");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "a")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"frame-000001.png", "frame-000010.png", "frame-000011.png"}));
  for (const std::string& n : names) EXPECT_EQ(slurp(path("a/" + n)), slurp(path("b/" + n))) << n;
  EXPECT_NE(slurp(path("a/frame-000010.png")), slurp(path("a/frame-000011.png")));

  // The picture: decode frame 10 through ImageMagick's text dump and check a pixel of the
  // square (x 9..18 on frame 10) and one of the background.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no convert";
  std::string txt = path("frame10.txt");
  ASSERT_EQ(std::system(("convert " + path("a/frame-000010.png") + " " + txt).c_str()), 0);
  std::string dump = slurp(txt);
  EXPECT_NE(dump.find("# ImageMagick pixel enumeration: 160,120,"), std::string::npos);
  EXPECT_NE(dump.find("\n12,55: (255,255,0)"), std::string::npos) << "the yellow square";
  EXPECT_NE(dump.find("\n40,55: (0,0,200)"), std::string::npos) << "the blue background";
  EXPECT_NE(dump.find("\n8,55: (0,0,200)"), std::string::npos) << "left of the square";
}

TEST_F(Runs, WatchingAnUnknownNameFailsBeforeTheRun) {
  for (const char* list : {"frame,lives", "#Enemy", "frame,", "#", "frame.0", "$nothing"}) {
    kxtest::ProcessResult r =
        kxrun({"--virtual-time", "--frames", "3", "--watch", list}, "runs_frames");
    EXPECT_EQ(r.status, 255) << list;
    EXPECT_EQ(r.out, "") << list;
    EXPECT_NE(r.err.find("kxrun: --watch: the module defines no"), std::string::npos) << r.err;
  }
}

TEST_F(Runs, BadOptionsStopBeforeTheRun) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frames", "0"},
      {"--frames", "x"},
      {"--screenshot", "3-1"},
      {"--screenshot", "1,,2"},
      {"--replay-pace"},
      {"--record", "a", "--replay", "b"},
      {"--frames"},
  };
  for (const auto& c : cases) {
    kxtest::ProcessResult r = kxrun(c, "runs_frames");
    EXPECT_EQ(r.status, 255) << c[0];
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Runs, ARealTimeRunReplaysToTheSameOutput) {
  const std::string rec = path("seen.kxr");
  kxtest::ProcessResult live = kxrun({"--record", rec}, "runs_seen");
  ASSERT_EQ(live.status, 0) << live.err;
  ASSERT_EQ(lines(live.err).size(), 18u) << live.err;
  kxtest::ProcessResult again = kxrun({"--replay", rec}, "runs_seen");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, live.err);
  kxtest::ProcessResult paced = kxrun({"--replay", rec, "--replay-pace"}, "runs_seen");
  EXPECT_EQ(paced.err, live.err);

  // A recorded run that ends in a runtime error replays to the same error.
  const std::string recError = path("error.kxr");
  kxtest::ProcessResult failed = kxrun({"--record", recError}, "runs_seen_error");
  ASSERT_EQ(failed.status, 1);
  ASSERT_NE(failed.err.find("onError: stopped at "), std::string::npos) << failed.err;
  kxtest::ProcessResult replayed = kxrun({"--replay", recError}, "runs_seen_error");
  EXPECT_EQ(replayed.status, 1);
  EXPECT_EQ(replayed.err, failed.err);
}

TEST_F(Runs, ANetworkSessionReplaysFromTheRecording) {
  const std::string rec = path("net.kxr");
  kxtest::ProcessResult live = kxrun({"--record", rec}, "runs_net");
  ASSERT_EQ(live.status, 0) << live.err;
  ASSERT_NE(live.err.find("onLog: hosted "), std::string::npos) << live.err;
  ASSERT_NE(live.err.find("onLog: beta\n"), std::string::npos) << live.err;
  kxtest::ProcessResult again = kxrun({"--replay", rec}, "runs_net");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, live.err);
}

TEST_F(Runs, AVirtualTimeRecordingEndedByFramesReplays) {
  const std::string rec = path("frames.kxr");
  kxtest::ProcessResult live =
      kxrun({"--virtual-time", "--frames", "30", "--watch", "frame,time", "--record", rec},
            "runs_frames");
  ASSERT_EQ(live.status, 0) << live.err;
  kxtest::ProcessResult again = kxrun({"--replay", rec, "--watch", "frame,time"}, "runs_frames");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, live.out);
}

TEST_F(Runs, ForeignCorruptAndExhaustedRecordingsAreRefused) {
  const std::string rec = path("seen.kxr");
  ASSERT_EQ(kxrun({"--virtual-time", "--record", rec}, "runs_seen").status, 0);
  const std::string bytes = slurp(rec);

  kxtest::ProcessResult other = kxrun({"--replay", rec}, "runs_clock");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("the recording was made with another module"), std::string::npos)
      << other.err;

  struct Damage {
    const char* name;
    std::string content;
    const char* message;
  };
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x10;
  const Damage damaged[] = {
      {"flipped", flipped, "truncated or corrupt"},
      {"cut", bytes.substr(0, bytes.size() - 7), "truncated or corrupt"},
      {"header only", bytes.substr(0, 20), "truncated"},
      {"empty", "", "not a recording"},
      {"text", "hello, world\n", "not a recording"},
  };
  for (const Damage& d : damaged) {
    const std::string p = path("damaged.kxr");
    std::ofstream(p, std::ios::binary) << d.content;
    kxtest::ProcessResult r = kxrun({"--replay", p}, "runs_seen");
    EXPECT_EQ(r.status, 1) << d.name;
    EXPECT_NE(r.err.find(d.message), std::string::npos) << d.name << ": " << r.err;
    EXPECT_EQ(r.err.find("onLog"), std::string::npos) << d.name << ": the program did not run";
  }

  // A run that asks for more than was recorded: the first half of the recording above, written
  // anew with a correct end.
  std::ifstream m(kxtest::modulePath("runs_seen"), std::ios::binary);
  std::vector<uint8_t> image(std::istreambuf_iterator<char>(m), {});
  const uint64_t hash = kx::platform::moduleHash(image);
  kx::platform::RecordingReader full;
  std::string error;
  ASSERT_TRUE(full.open(std::vector<uint8_t>(bytes.begin(), bytes.end()), hash, error)) << error;
  const std::string shortRec = path("short.kxr");
  kx::platform::RecordingWriter w;
  ASSERT_TRUE(w.open(shortRec, hash, full.flags(), error)) << error;
  kx::platform::Record item;
  const uint64_t half = full.count() / 2;
  for (uint64_t i = 0; i < half && full.next(item, error); ++i) {
    if (item.kind == kx::platform::Reading::Event)
      w.event(item.event);
    else if (item.kind == kx::platform::Reading::NoEvent)
      w.noEvent();
    else if (item.kind == kx::platform::Reading::Bytes)
      w.bytes(item.bytes);
    else
      w.number(item.kind, item.number);
  }
  ASSERT_TRUE(w.close(error)) << error;
  kxtest::ProcessResult more = kxrun({"--replay", shortRec}, "runs_seen");
  EXPECT_EQ(more.status, 1);
  EXPECT_NE(more.err.find("the run reads more than the recording holds (" + std::to_string(half) +
                          " records)"),
            std::string::npos)
      << more.err;
}

TEST_F(Runs, ScriptedInputArrivesOnTheFrameItsTimeFallsIn) {
  const std::string script = path("keys.txt");
  std::ofstream(script) << "# Space pressed at 500 ms, released at 600 ms\n"
                           "500 key-down 57\n"
                           "600 key-up 57   # a comment after an event\n"
                           "\n"
                           "700 mouse-move 300 150\n"
                           "700 mouse-down 1\n"
                           "750 mouse-up 1\n"
                           "2000 key-down 30\n"
                           "2000 key-up 30\n";
  const std::vector<std::string> expected = {
      "onLog: frame 1 down 0 hit 0 key 0 mouse 0,0 button 0",
      // 500 ms lies in the frame that starts at the 30th vertical blank (500 ms).
      "onLog: frame 31 down 1 hit 1 key 32 mouse 0,0 button 0",
      "onLog: frame 37 down 0 hit 0 key 0 mouse 0,0 button 0",
      "onLog: frame 43 down 0 hit 0 key 0 mouse 300,150 button 1",
      "onLog: frame 46 down 0 hit 0 key 0 mouse 300,150 button 0",
      // WaitKey waits in virtual time until the A key comes at 2000 ms.
      "onLog: waitkey 97 at 2000",
      "onEnd: Program has ended",
  };
  for (int run = 0; run < 2; ++run) {
    kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_keys");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), expected) << "run " << run;
  }
  // A recording of the scripted run replays without the script.
  const std::string rec = path("keys.kxr");
  kxtest::ProcessResult recorded =
      kxrun({"--virtual-time", "--input", script, "--record", rec}, "runs_keys");
  EXPECT_EQ(lines(recorded.err), expected);
  kxtest::ProcessResult replayed = kxrun({"--replay", rec}, "runs_keys");
  EXPECT_EQ(lines(replayed.err), expected);
}

// A key typed with Shift gives its shifted character however the polls of Input and WaitKey fall
// between the presses: the queued Shift press, which has no character, is passed over at once,
// so the key after it is read while Shift is still down, even when both are let go before the
// next poll.
TEST_F(Runs, ShiftedKeysTypeTheirShiftedCharacterWhereverThePollsFall) {
  struct Case {
    int shiftDown;  // the 8 key goes down 5 ms later, up 15 ms after that, Shift up 5 ms later
    std::string line;
  };
  const Case cases[] = {
      {1450, "got [*]"},  // Shift and 8 reach Input in one poll, both let go before the next
      {700, "got [*]"},   // Shift in one poll, 8 pressed and let go by the next
      {1460, "got [*]"},  // Shift in one poll, 8 in the next with Shift still down
  };
  for (const Case& c : cases) {
    const std::string script = path("typed.txt");
    std::ofstream(script) << c.shiftDown << " key-down 42\n"
                          << c.shiftDown + 5 << " key-down 9\n"
                          << c.shiftDown + 20 << " key-up 9\n"
                          << c.shiftDown + 25 << " key-up 42\n"
                          << "1600 key-down 28\n1620 key-up 28\n"
                          << "2010 key-down 54\n2015 key-down 10\n2030 key-up 10\n"
                          << "2035 key-up 54\n";
    kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_typed");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                                "onLog: " + c.line,
                                // Right Shift and 9 reach WaitKey in one poll: '('.
                                "onLog: waitkey 40 at 2020",
                                "onEnd: Program has ended",
                            }))
        << "Shift down at " << c.shiftDown;
  }
}

// Input due at time 0 falls in the run's first pumps, before the input library has opened its
// device: it reaches the program's first frame all the same.
TEST_F(Runs, ScriptedInputAtTimeZeroReachesTheFirstFrame) {
  const std::string script = path("keys.txt");
  std::ofstream(script) << "0 key-down 57\n100 key-up 57\n2000 key-down 30\n";
  kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_keys");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "onLog: frame 1 down 1 hit 1 key 32 mouse 0,0 button 0",
                              "onLog: frame 7 down 0 hit 0 key 0 mouse 0,0 button 0",
                              "onLog: waitkey 97 at 2000",
                              "onEnd: Program has ended",
                          }));
}

// A mouse move due at time 0 comes before any canvas is shown: it waits for the first one and
// places the pointer there before the program's first read, instead of stopping kxrun.
TEST_F(Runs, AScriptedMouseMoveAtTimeZeroPlacesThePointer) {
  const std::string script = path("mouse.txt");
  std::ofstream(script) << "0 mouse-move 60 120\n2000 key-down 30\n";
  kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_keys");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "onLog: frame 1 down 0 hit 0 key 0 mouse 60,120 button 0",
                              "onLog: waitkey 97 at 2000",
                              "onEnd: Program has ended",
                          }));
}

// Under virtual time a long Delay takes the pumps in which nothing falls due at once, yet every
// key still arrives in the pump of the 100 ms grid it always did: one pressed and let go inside
// the wait counts as hit, one pressed in its last step is down when it returns, and one let go
// years of virtual time later is up after the next wait.
TEST_F(Runs, LongDelaysDeliverEveryScriptedKeyOnTheirGrid) {
  const std::string script = path("delay.txt");
  std::ofstream(script) << "500000 key-down 57\n500040 key-up 57\n999990 key-down 30\n"
                           "2000000000 key-up 30\n";
  kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_delay");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "onLog: short hit57 1 down57 0 down30 1 hit30 1 after 1000000",
                              "onLog: long hit57 0 down57 0 down30 0 hit30 0 after 2147483647",
                              "onEnd: Program has ended",
                          }));
}

// A run paused by SIGUSR1 and then ended by SIGTERM leaves a valid recording whose tape runs
// out inside the pause: the replay ends there with the reason, instead of waiting for ever.
TEST_F(Runs, AReplayWhoseTapeRunsOutWhilePausedEnds) {
  const std::string rec = path("paused.kxr");
  {
    kxtest::RunningProcess run(
        {std::string(KX_BIN_DIR) + "/kxrun", "--record", rec, kxtest::modulePath("rt_wait")});
    ASSERT_TRUE(run.waitForLine("onLog: waiting"));
    ASSERT_TRUE(run.signal(SIGUSR1));
    ASSERT_TRUE(run.waitForLine("onStop"));
    ASSERT_TRUE(run.signal(SIGTERM));
    EXPECT_EQ(run.finish().status, 0);
  }
  // timeout only keeps a broken replay from hanging the test.
  kxtest::ProcessResult replayed =
      kxtest::runProcess({"/usr/bin/timeout", "120", std::string(KX_BIN_DIR) + "/kxrun", "--replay",
                          rec, kxtest::modulePath("rt_wait")});
  EXPECT_EQ(replayed.status, 1) << replayed.err;
  EXPECT_NE(replayed.err.find("onError: the run reads more than the recording holds"),
            std::string::npos)
      << replayed.err;
}

TEST_F(Runs, AMalformedInputLineStopsBeforeTheRun) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"10 key-down 57\nx key-up 57\n", "keys.txt:2: 'x' is not a time in milliseconds"},
      {"10 key-down 57\n5 key-up 57\n",
       "keys.txt:2: time 5 is before the time of the line above (10)"},
      {"10 jump\n", "keys.txt:1: unknown event 'jump'"},
      {"10 key-down\n", "keys.txt:1: expected TIME key-down CODE"},
      {"10 key-down 256\n", "keys.txt:1: key code '256' is not 1..255"},
      {"10 mouse-move 3\n", "keys.txt:1: expected TIME mouse-move X Y"},
      {"10 mouse-down 4\n", "keys.txt:1: mouse button '4' is not 1..3"},
      {"10 joy-axis 0 1 2.5\n", "keys.txt:1: axis value '2.5' is not a number from -1 to 1"},
      {"10 close now\n", "keys.txt:1: expected TIME close"},
      {"# only a comment\n10\n", "keys.txt:2: an event is missing after the time"},
      {"10 joy-down 16 1\n", "keys.txt:1: joystick port '16' is not 0..15"},
      {"10 joy-up 0 32\n", "keys.txt:1: joystick button '32' is not 1..31"},
      {"10 joy-down 0 0\n", "keys.txt:1: joystick button '0' is not 1..31"},
      {"10 joy-axis 0 w 0.5\n", "keys.txt:1: joystick axis 'w' is not x, y, z or 0..2"},
      {"10 joy-axis 0 3 0.5\n", "keys.txt:1: joystick axis '3' is not x, y, z or 0..2"},
      {"10 joy-axis 0 x left\n", "keys.txt:1: axis value 'left' is not a number from -1 to 1"},
      {"10 joy-axis 0 x nan\n", "keys.txt:1: axis value 'nan' is not a number from -1 to 1"},
      {"10 joy-axis 0 x\n", "keys.txt:1: expected TIME joy-axis PORT AXIS VALUE"},
  };
  for (const Case& c : cases) {
    const std::string script = path("keys.txt");
    std::ofstream(script) << c.text;
    kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_keys");
    EXPECT_EQ(r.status, 255) << c.text;
    EXPECT_EQ(r.err, "kxrun: " + script.substr(0, script.size() - 8) + c.message + "\n") << c.text;
  }
}

// Joysticks, keys and the mouse by script: the scripted joysticks stand on ports 0 and 1 (the
// highest port the script names), read through every joystick command on the frame their time
// falls in; a port beyond them has none. Mouse moves land on the canvas pixel named, in a
// window and on a scaled full-screen display alike.
const char* kJoystickScript =
    "100 joy-axis 0 x -1\n"
    "100 joy-axis 0 y 1\n"
    "200 joy-axis 0 z 0.5\n"
    "250 joy-down 0 1\n"
    "300 joy-up 0 1\n"
    "300 key-down 57\n"
    "350 joy-axis 0 0 0      # axes by number too\n"
    "350 key-up 57\n"
    "400 joy-down 1 3\n"
    "430 mouse-move 100 50\n"
    "450 mouse-down 1\n"
    "500 joy-up 1 3\n"
    "520 mouse-up 1\n"
    "600 mouse-move 40 150\n"
    "1200 joy-down 1 7\n"
    "4000 close             # ends a real-time run whose polls missed a short press\n";

const std::vector<std::string> kJoystickLines = {
    // Centred reads as the middle of the joystick's range, a step above 0.
    "onLog: frame 1 types 2,2,0 x 0.000015 y 0.000015 z 0.000015 dir 0,0,0 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 7 types 2,2,0 x -1.000000 y 1.000000 z 0.000015 dir -1,1,0 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 13 types 2,2,0 x -1.000000 y 1.000000 z 0.499992 dir -1,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 16 types 2,2,0 x -1.000000 y 1.000000 z 0.499992 dir -1,1,1 b1 1 hit 1 get 1 "
    "p1b3 0 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 17 types 2,2,0 x -1.000000 y 1.000000 z 0.499992 dir -1,1,1 b1 1 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 19 types 2,2,0 x -1.000000 y 1.000000 z 0.499992 dir -1,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 1 hit 1 mouse 0 at 0,0",
    "onLog: frame 20 types 2,2,0 x -1.000000 y 1.000000 z 0.499992 dir -1,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 1 hit 0 mouse 0 at 0,0",
    "onLog: frame 22 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 25 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 1 space 0 hit 0 mouse 0 at 0,0",
    "onLog: frame 27 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 1 space 0 hit 0 mouse 0 at 100,50",
    "onLog: frame 28 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 1 space 0 hit 0 mouse 1 at 100,50",
    "onLog: frame 31 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 1 at 100,50",
    "onLog: frame 33 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 100,50",
    "onLog: frame 37 types 2,2,0 x 0.000015 y 1.000000 z 0.499992 dir 0,1,1 b1 0 hit 0 get 0 "
    "p1b3 0 space 0 hit 0 mouse 0 at 40,150",
    // WaitJoy takes the queued press of button 3, then waits in virtual time for the press at
    // 1200 ms.
    "onLog: waitjoy 3,7 at 1200",
    "onEnd: Program has ended",
};

TEST_F(Runs, ScriptedJoysticksReadThroughTheJoystickCommands) {
  const std::string script = path("joy.txt");
  std::ofstream(script) << kJoystickScript;
  for (int run = 0; run < 2; ++run) {
    kxtest::ProcessResult r = kxrun({"--virtual-time", "--input", script}, "runs_joy");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), kJoystickLines) << "run " << run;
  }
  // The recording holds the joysticks: the replay has none of its own, yet reads the same.
  const std::string rec = path("joy.kxr");
  kxtest::ProcessResult recorded =
      kxrun({"--virtual-time", "--input", script, "--record", rec}, "runs_joy");
  EXPECT_EQ(lines(recorded.err), kJoystickLines);
  kxtest::ProcessResult replayed = kxrun({"--replay", rec}, "runs_joy");
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(lines(replayed.err), kJoystickLines);
}

TEST_F(Runs, AFullScreenRunWithScriptedInputReplaysExactly) {
  // Full screen, the devices read the keys, the mouse and the joysticks themselves: the same
  // script reads the same as in the window, and a recording replays it, in virtual time and
  // in real time.
  const std::string script = path("joy.txt");
  std::ofstream(script) << kJoystickScript;
  kxtest::ProcessResult full = kxrun({"--virtual-time", "--input", script}, "runs_joy_full");
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(lines(full.err), kJoystickLines);
  for (const bool virtualTime : {true, false}) {
    const std::string rec = path("full.kxr");
    std::vector<std::string> args = {"--input", script, "--record", rec};
    if (virtualTime) args.push_back("--virtual-time");
    kxtest::ProcessResult recorded = kxrun(args, "runs_joy_full");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // In real time what arrives when varies from run to run: on a busy machine a poll can miss
    // a short press, and input scripted before the display took the keyboard is dropped with
    // the rest of what came before. The replay shows whatever the recorded run saw.
    kxtest::ProcessResult replayed = kxrun({"--replay", rec}, "runs_joy_full");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.err, recorded.err) << (virtualTime ? "virtual time" : "real time");
  }
}

TEST_F(Runs, DatesReadTheSameInEveryTimeZone) {
  // Virtual time shows 1 Jan 2000 12:00 UTC on every machine. POSIX zone rules need no
  // time-zone database.
  for (const char* tz : {"UTC", "JST-9", "EST5", "<+0530>-5:30"}) {
    setenv("TZ", tz, 1);
    kxtest::ProcessResult r = kxrun({"--virtual-time"}, "runs_clock");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("onLog: 01 Jan 2000 12:00:01\n"), std::string::npos) << tz << r.err;
  }
  // A real-time run shows the machine's local time, and its recording shows the same when
  // replayed in another zone.
  const std::string rec = path("zone.kxr");
  setenv("TZ", "JST-9", 1);
  kxtest::ProcessResult live = kxrun({"--record", rec}, "runs_seen");
  ASSERT_EQ(live.status, 0) << live.err;
  setenv("TZ", "EST5", 1);
  kxtest::ProcessResult again = kxrun({"--replay", rec}, "runs_seen");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, live.err);
}

}  // namespace
