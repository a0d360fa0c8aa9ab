// The commands beyond the core set through the registry, the real linker and run frame, run
// by kxrun as processes: Rand after SeedRnd and over its ranges, banks and their errors in
// every run, ReadBytes and WriteBytes on files, CopyRect through its handler, CommandLine
// through kxrun and a stand-alone executable, and the registry's texts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files/temp_dir.h"
#include "kestrix/kestrix.h"
#include "runtime/descriptor.h"
#include "runtime/libraries.h"
#include "runtime/runtime.h"
#include "support/run_module.h"
#include "text_math/random.h"

namespace {

using kxtest::reports;

class ExtrasModule : public kxtest::TempDirTest {
 protected:
  // Hands back only the report lines picked out of the process's error output; the exit status
  // comes back through the parameter, so a test can check both.
  std::vector<std::string> run(const std::string& module, bool debug, int& status) {
    kxtest::ProcessResult r = kxtest::runKxrun(module, debug, dir_);
    status = r.status;
    return reports(r.err);
  }
};

// The order counts: the test below compares this list with the registration walk element by
// element, so a new command has to be added here at the place where it is registered.
const std::vector<std::string> kExtraTexts = {
    "%Rand%from%to=1",
    "HidePointer",
    "ShowPointer",
    "%MouseZ",
    "%MouseZSpeed",
    "$CommandLine",
    "CopyRect%src_x%src_y%width%height%dest_x%dest_y%src_buffer=0%dest_buffer=0",
    "%CreateBank%size=0",
    "FreeBank%bank",
    "%BankSize%bank",
    "ResizeBank%bank%size",
    "CopyBank%src_bank%src_offset%dest_bank%dest_offset%count",
    "%PeekByte%bank%offset",
    "%PeekShort%bank%offset",
    "%PeekInt%bank%offset",
    "#PeekFloat%bank%offset",
    "PokeByte%bank%offset%value",
    "PokeShort%bank%offset%value",
    "PokeInt%bank%offset%value",
    "PokeFloat%bank%offset#value",
    "%ReadBytes%bank%file%offset%count",
    "%WriteBytes%bank%file%offset%count",
};

// The registry holds the core walk's texts first, in their order, then exactly the new ones,
// every one with a link name of its own; the runtime's enumeration and so the linker, the
// SDK's lists and kxrun --symbols hold them all.
TEST(ExtrasRegistry, TheNewTextsFollowTheCoreWalkAndNothingElseChanges) {
  kx::installKestrix();
  std::vector<std::string> core, extra;
  kx::registerAllSymbols([&](const char* text, void*) { core.emplace_back(text); });
  kx::registerExtraSymbols([&](const char* text, void* handler) {
    EXPECT_NE(handler, nullptr) << text;
    EXPECT_TRUE(kx::parseDescriptor(text)) << text;
    extra.emplace_back(text);
  });
  // The count and the last text pin down the core walk, so adding or removing a core command means
  // changing the number here.
  EXPECT_EQ(core.size(), 265u);
  EXPECT_EQ(core.back(), "_kxDebugLeave");
  EXPECT_EQ(extra, kExtraTexts);

  // Sets drop duplicates, which is what lets the size checks below find a text or a link name that
  // occurs twice.
  std::set<std::string> enumerated, links;
  kx::Runtime* rt = runtimeGetRuntime();
  while (const char* t = rt->nextSymbol()) {
    enumerated.insert(t);
    links.insert(kx::linkName(t));
  }
  // The sum is 265 + 22 = 287, reached only if no text is repeated within the core, within the
  // extras or between them.
  EXPECT_EQ(enumerated.size(), core.size() + kExtraTexts.size());
  // Two different texts that map to the same link name would leave links smaller than enumerated.
  EXPECT_EQ(links.size(), enumerated.size());
  for (const std::string& t : kExtraTexts) EXPECT_EQ(enumerated.count(t), 1u) << t;

  // This asks the built kxrun in a process of its own, so it checks the symbols linked into that
  // program as well as those in the test's registry.
  const kxtest::ProcessResult symbols =
      kxtest::runProcess({std::string(KX_BIN_DIR) + "/kxrun", "--symbols"});
  for (const char* line : {"_frand %Rand%from%to=1\n", "_fpeekfloat #PeekFloat%bank%offset\n",
                           "_fcommandline $CommandLine\n"})
    EXPECT_NE(symbols.out.find(line), std::string::npos) << line;
  // The multiplayer library still starts last: the extras start before it.
  EXPECT_NE(kx::commandLibraries().back(), nullptr);
}

TEST_F(ExtrasModule, RandFollowsSeedRndAndSharesTheGeneratorWithRnd) {
  // The expected draws, from the generator itself: seed 7, two draws; seed 7, a draw, a step
  // (the Rnd), a draw; seed 8, a draw.
  kx::Random r;
  // These calls have to mirror the module's draws one for one, because each draw moves the
  // generator on and changes the ones after it.
  r.seed(7);
  const int32_t a = r.nextInt(1, 1000000), b = r.nextInt(1, 1000000);
  r.seed(7);
  r.nextInt(1, 1000000);
  r.step();
  const int32_t c = r.nextInt(1, 1000000);
  r.seed(8);
  const int32_t d = r.nextInt(1, 1000000);
  // If b equalled c, the log would look the same whether or not Rnd moved the shared generator; if
  // a equalled d, the change of seed would not show either. Stopping here keeps the comparison
  // below meaningful.
  ASSERT_NE(b, c);
  ASSERT_NE(a, d);
  int status = 0;
  // Rand(6) takes 1 as its other bound, and the bounds may come in either order: 3 and -2 span 3 -
  // (-2) + 1 = 6 values, the same six as -2 and 3. Seeing all 6 shows that both ends can be drawn.
  EXPECT_EQ(run("extras_rand", false, status),
            (std::vector<std::string>{
                "onLog: seed 7: " + std::to_string(a) + " " + std::to_string(b),
                "onLog: seed 7 with Rnd: " + std::to_string(a) + " " + std::to_string(c),
                "onLog: seed 8: " + std::to_string(d),
                "onLog: Rand(6) min 1 max 6 distinct 6",
                "onLog: Rand(3, -2) min -2 max 3 distinct 6",
                "onLog: Rand(-2, 3) min -2 max 3 distinct 6",
                "onEnd: Program has ended",
            }));
  EXPECT_EQ(status, 0);
}

TEST_F(ExtrasModule, BanksFromAModuleAndTheirBytesThroughAFile) {
  int status = 0;
  // The poked bytes explain the reads: 69 + 35 * 256 = 9029, and 68 51 34 17 is 0x11223344, or
  // 287454020. The float 256 ends in 0 0 128 67, which read as an int is 0x43800000, or
  // 1132462080. In the file part, reads of 3 and then 2 bytes use up all 5, and only the second
  // one sets eof.
  EXPECT_EQ(run("extras_banks_0", false, status), (std::vector<std::string>{
                                                      "onLog: new: 0 0 0 0 0 0 0 0",
                                                      "onLog: poked: 254 69 35 68 51 34 17 0",
                                                      "onLog: byte 254",
                                                      "onLog: short 9029",
                                                      "onLog: int 287454020",
                                                      "onLog: short unsigned 65534",
                                                      "onLog: float: 254 69 35 68 0 0 128 67",
                                                      "onLog: float*2 512",
                                                      "onLog: int at the last offset 1132462080",
                                                      "onLog: resized: 254 69 35 0 0 0",
                                                      "onLog: copied forwards: 1 2 1 2 3 4",
                                                      "onLog: copied backwards: 3 4 5 6 5 6",
                                                      "onLog: empty 0",
                                                      "onLog: written 5",
                                                      "onLog: file size 5",
                                                      "onLog: read 3",
                                                      "onLog: eof 0",
                                                      "onLog: read at the end 2",
                                                      "onLog: eof 1",
                                                      "onLog: read past the end 0",
                                                      "onLog: written to a read file 0",
                                                      "onLog: read back: 0 0 4 5 6 0 5 6 0 0",
                                                      "onEnd: Program has ended",
                                                  }));
  EXPECT_EQ(status, 0);
  // Reading the file directly checks WriteBytes without relying on ReadBytes, and shows that the
  // refused write left the five bytes as they were.
  EXPECT_EQ(kxtest::readFileBytes(path("bank.bin")), (kxtest::Bytes{4, 5, 6, 5, 6}));
}

TEST_F(ExtrasModule, EveryOffsetAndCountIsCheckedWithoutTheDebugFlag) {
  struct Case {
    int n;
    bool debug;
    std::vector<std::string> reports;
  } cases[] = {
      {1, false, {"onLog: last byte 0", "onError: Offset out of range"}},
      {2, false, {"onLog: poked at 4", "onError: Offset out of range"}},
      {3, false, {"onError: Offset out of range"}},
      {4, false, {"onLog: copied 4", "onError: Offset out of range"}},
      {5, false, {"onLog: written 8", "onError: Offset out of range"}},
      {6, true, {"onLog: freed", "onError: Bank does not exist"}},
      {6, false, {"onLog: freed", "onError: Bank does not exist"}},
      {7, false, {"onError: Bank size out of range"}},
      {8, true, {"onError: Bank size out of range"}},
  };
  // The number picks the module, and the reports before an error show how far it got: in case 4 a
  // copy of 4 succeeds before the next call fails. Case 6 runs with and without the debug flag and
  // must report the same.
  for (const Case& c : cases) {
    int status = 0;
    EXPECT_EQ(run("extras_banks_" + std::to_string(c.n), c.debug, status), c.reports) << c.n;
    // A runtime error ends the process with status 1, and the error is the last report, with no
    // onEnd after it.
    EXPECT_EQ(status, 1) << c.n;
  }
}

TEST_F(ExtrasModule, CopyRectBetweenBuffersAndWithinOne) {
  int status = 0;
  // Both modules log these lines first. The pixels 59,10 and 60,10 are neighbours with different
  // values, so a copy landing one column too far left would show.
  const std::vector<std::string> copied = {
      "onLog: back 60,10 00FF0000", "onLog: back 63,17 00FF0000", "onLog: back 59,10 00000000",
      "onLog: image 6,6 000000FF",  "onLog: image 7,7 000000FF",
  };
  std::vector<std::string> expected = copied;
  expected.push_back("onEnd: Program has ended");
  EXPECT_EQ(run("extras_copyrect_0", false, status), expected);
  EXPECT_EQ(status, 0);
  // Starting again from copied drops the onEnd line, which a run that stops on an error does not
  // report.
  expected = copied;
  expected.push_back("onError: Buffer does not exist");
  EXPECT_EQ(run("extras_copyrect_1", false, status), expected);
  EXPECT_EQ(status, 1);
}

TEST_F(ExtrasModule, CommandLineIsWhatFollowsTheProgramsName) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{}, "[]"},
      {{"one"}, "[one]"},
      {{"--debug", "-x", "two words", "3"}, "[--debug -x two words 3]"},
  };
  for (const Case& c : cases) {
    // The kxrun options stand before the module and the program's arguments after it, so the
    // --debug in the last case reaches the program as text. The arguments are joined by single
    // spaces without quotes, and the brackets make an empty command line visible.
    std::vector<std::string> argv = {std::string(KX_BIN_DIR) + "/kxrun", "--virtual-time",
                                     kxtest::modulePath("extras_cmdline")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    kxtest::ProcessResult viaKxrun = kxtest::runProcess(argv);
    // The module shows its command line through a runtime error, so status 1 is the expected
    // outcome here and for the stand-alone program.
    EXPECT_EQ(viaKxrun.status, 1);
    EXPECT_EQ(reports(viaKxrun.err), (std::vector<std::string>{"onError: " + c.shown}));

    std::vector<std::string> exe = {std::string(KX_TEST_BUILD_DIR) + "/extras_cmdline_standalone"};
    exe.insert(exe.end(), c.args.begin(), c.args.end());
    kxtest::ProcessResult standalone = kxtest::runProcess(exe);
    EXPECT_EQ(standalone.status, 1);
    // Only the text is searched for, so the stand-alone program may word the rest of its error
    // output differently.
    EXPECT_NE(standalone.err.find(c.shown), std::string::npos) << standalone.err;
  }
}

// The wheel by scripted input, in a window and on a full-screen display, read on the frame its
// time falls in; and a recording of the run replays it without the script.
TEST_F(ExtrasModule, TheWheelThroughScriptedInputInBothDisplayStatesAndAReplay) {
  const std::string script = path("wheel.txt");
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before kxrun starts.
  std::ofstream(script) << "100 mouse-wheel 1\n"
                           "300 mouse-wheel -3\n"
                           "300 mouse-wheel -1    # two in one frame add up\n"
                           "500 mouse-wheel 2\n";
  // With 6 blanks in 100 ms, 300 ms comes after the 18th and 500 ms after the 30th, giving frames
  // 19 and 31. z is the running total and speed the sum within one frame: 1, then 1 - 3 - 1 = -3
  // with speed -4, then -3 + 2 = -1 with speed 2.
  const std::vector<std::string> expected = {
      "onLog: frame 7 z 1 speed 1",     // 100 ms lies in the frame after the 6th vertical blank
      "onLog: frame 19 z -3 speed -4",  //
      "onLog: frame 31 z -1 speed 2",   //
      "onLog: end z -1",
      "onEnd: Program has ended",
  };
  for (const char* module : {"extras_wheel", "extras_wheel_full"}) {
    const std::string kxrun = std::string(KX_BIN_DIR) + "/kxrun";
    const std::string rec = path(std::string(module) + ".kxr");
    kxtest::ProcessResult scripted = kxtest::runProcess(
        {kxrun, "--virtual-time", "--input", script, "--record", rec, kxtest::modulePath(module)});
    EXPECT_EQ(scripted.status, 0) << scripted.err;
    EXPECT_EQ(reports(scripted.err), expected) << module;
    // No script is passed this time, so the wheel movements can only come from the recording, and
    // the reports must match the scripted run's frame for frame.
    kxtest::ProcessResult replayed =
        kxtest::runProcess({kxrun, "--replay", rec, kxtest::modulePath(module)});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(reports(replayed.err), expected) << module << " replayed";
  }
  // A bad wheel line is named with its file and line before anything runs.
  for (const char* line : {"10 mouse-wheel\n", "10 mouse-wheel 0\n", "10 mouse-wheel up\n"}) {
    std::ofstream(script) << line;
    kxtest::ProcessResult r = kxtest::runProcess({std::string(KX_BIN_DIR) + "/kxrun", "--input",
                                                  script, kxtest::modulePath("extras_wheel")});
    // Status 255 sets a rejected script apart from a program that ran and stopped on a runtime
    // error, which gives 1.
    EXPECT_EQ(r.status, 255) << line;
    EXPECT_NE(r.err.find("wheel.txt:1: "), std::string::npos) << r.err;
  }
}

}  // namespace
