// The tools as a developer meets them, run as processes from the build: --help and --version,
// faults that name the option or the file, several C files in one module, unknown symbols found
// when the module is built, typed watches, the screenshot folder, and the virtual clock's
// watchdog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kx_version.h"
#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;
using kxtest::runProcess;

// Runs the built command-line tools as processes of their own and checks their exit status,
// standard output and standard error, mostly against exact texts, so rewording a message means
// changing it here too. Each test works in a scratch folder made by the fixture. Work passes
// between the tools as files: kxcc or kxmod writes a module and kxrun runs it, so a build that
// must succeed is asserted before the step that needs its result. The virtual clock tests keep a
// process open instead, wait for a line on its standard error and then signal it.
const std::string kBin = KX_BIN_DIR;

// Gives each test an empty folder that is removed afterwards, and an environment in which the
// tools it starts need no screen or sound device.
class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument, 0, leaves a driver already named in the environment alone. The setting is
    // made here because these tests start kxrun through runProcess and not through kxrunCommand,
    // and child processes inherit it.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The process id and the test's name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("kx-tools-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of this name behind; an old m.kxm in it would
    // upset the checks that a failed build writes no module.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // file is complete before a tool is given its path.
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  fs::path dir_;
};

TEST_F(Tools, EveryToolAnswersHelpAndVersionOnStandardOutput) {
  for (const char* tool : {"kxrun", "kxmod", "kxcc"}) {
    const kxtest::ProcessResult help = runProcess({kBin + "/" + tool, "--help"});
    EXPECT_EQ(help.status, 0) << tool;
    EXPECT_EQ(help.err, "") << tool;
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix: 0 when the text begins that way, npos otherwise.
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool + " ", 0), 0u) << tool << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << tool;

    const kxtest::ProcessResult version = runProcess({kBin + "/" + tool, "--version"});
    EXPECT_EQ(version.status, 0) << tool;
    EXPECT_EQ(version.err, "") << tool;
    EXPECT_EQ(version.out, std::string(tool) + " " + KX_VERSION + "\n");
  }
}

// Each tool has its own status for a bad command line: 255 from kxrun, 1 from kxmod and 2 from
// kxcc. The files named in the rows are not made by this test, so the fault in the arguments must
// be reported before a missing file is.
TEST_F(Tools, ABadOptionIsNamed) {
  struct Case {
    std::vector<std::string> argv;
    int status;
    const char* err;
  } cases[] = {
      {{"kxrun", "--frame", "2", "m.kxm"}, 255, "kxrun: unknown option '--frame'\n"},
      {{"kxrun", "--frames"}, 255, "kxrun: --frames needs a number\n"},
      {{"kxmod", "--bogus", "a.o"}, 1, "kxmod: unknown option '--bogus'\n"},
      {{"kxmod", "a.o", "-o"}, 1, "kxmod: -o needs a file\n"},
      {{"kxmod", "a.o"}, 1, "kxmod: no module image to write: give it with -o MODULE.kxm\n"},
      {{"kxcc", "a.c", "-o"}, 2, "kxcc: -o needs a file\n"},
      {{"kxcc", "-o", "m.kxm"},
       2,
       "kxcc: no C file given (usage: kxcc FILE.c... -o MODULE.kxm [compiler flags])\n"},
  };
  // Taken by reference because the tool's name is replaced by its full path. The messages still
  // begin with the bare name.
  for (Case& c : cases) {
    c.argv[0] = kBin + "/" + c.argv[0];
    const kxtest::ProcessResult r = runProcess(c.argv);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << c.err;
  }
}

// Where a row has two files that cannot be read, the one given to the option is reported: the
// input file before the module, and the symbol list before the object.
TEST_F(Tools, AFileThatCannotBeReadIsNamedWithTheReason) {
  const std::string missing = path("missing.kxm");
  // A folder with an object's name exists but cannot be read as a file, which gives a different
  // reason from a missing one.
  fs::create_directories(path("folder.o"));
  struct Case {
    std::vector<std::string> argv;
    std::string err;
  } cases[] = {
      {{"kxrun", missing}, "kxrun: cannot read '" + missing + "': No such file or directory\n"},
      {{"kxrun", dir_.string()}, "kxrun: cannot read '" + dir_.string() + "': Is a directory\n"},
      {{"kxrun", "--input", path("none.txt"), missing},
       "kxrun: cannot read '" + path("none.txt") + "': No such file or directory\n"},
      {{"kxmod", path("none.o"), "-o", path("m.kxm")},
       "kxmod: cannot read '" + path("none.o") + "': No such file or directory\n"},
      {{"kxmod", path("folder.o"), "-o", path("m.kxm")},
       "kxmod: cannot read '" + path("folder.o") + "': Is a directory\n"},
      {{"kxmod", "--runtime-symbols", path("none.txt"), path("none.o"), "-o", path("m.kxm")},
       "kxmod: cannot read the runtime's symbol list '" + path("none.txt") +
           "': No such file or directory\n"},
      {{"kxcc", path("none.c"), "-o", path("m.kxm")},
       "kxcc: cannot read '" + path("none.c") + "': no such file\n"},
  };
  for (Case& c : cases) {
    c.argv[0] = kBin + "/" + c.argv[0];
    const kxtest::ProcessResult r = runProcess(c.argv);
    EXPECT_NE(r.status, 0) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // None of the failed builds above may leave an output file that a later step could take for a
  // module.
  EXPECT_FALSE(fs::exists(path("m.kxm")));
}

TEST_F(Tools, AFileOfTheWrongKindIsSaidToBeSo) {
  // The name ends in .kxm, so it is the content that has to give the file away.
  const std::string text = write("notes.kxm", "not a module at all\n");
  const kxtest::ProcessResult run = runProcess({kBin + "/kxrun", text});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "kxrun: '" + text +
                         "' is not a module image, or a damaged one (Unable to run Kestrix Basic "
                         "module)\n");

  const kxtest::ProcessResult mod = runProcess({kBin + "/kxmod", text, "-o", path("m.kxm")});
  EXPECT_EQ(mod.status, 1);
  EXPECT_EQ(mod.err, "kxmod: " + text +
                         ": not an object file (kxmod takes x32 relocatable objects: gcc -mx32 "
                         "-c)\n");

  // An object given to kxrun in place of the module made from it.
  const std::string c = write("obj.c", "void __MAIN(void) {}\n");
  // The compiler is called directly because kxcc would go on to write a module; -c stops at the
  // relocatable object, and -mx32 makes it the kind kxmod takes.
  ASSERT_EQ(runProcess({"/usr/bin/cc", "-mx32", "-c", c, "-o", path("obj.o")}).status, 0);
  const kxtest::ProcessResult object = runProcess({kBin + "/kxrun", path("obj.o")});
  EXPECT_EQ(object.status, 255);
  EXPECT_EQ(object.err, "kxrun: '" + path("obj.o") +
                            "' is an object file, not a module image (kxmod makes one from it)\n");
}

TEST_F(Tools, SeveralCFilesMakeOneModule) {
  // Each file keeps its own statics; a function of one is called from the other.
  write("main.c", R"(#include <kx.h>
int32_t scaled(int32_t n);
static int32_t factor = 5;
KX_MAIN { _fdebuglog(__kxStrFromInt(scaled(factor))); }
)");
  write("scale.c", R"(#include <kx.h>
static int32_t factor = 7;
static const char *const kNames[] = {"x", "y"};
int32_t scaled(int32_t n) { _fdebuglog(KX_STR(kNames[1])); return n * factor; }
)");
  // The shell is here for its cd, since runProcess takes no working directory; the C files can
  // then be given by their bare names.
  const kxtest::ProcessResult cc = runProcess(
      {"/bin/sh", "-c", "cd '" + dir_.string() + "' && " + kBin + "/kxcc main.c scale.c -o m.kxm"});
  ASSERT_EQ(cc.status, 0) << cc.err;
  const kxtest::ProcessResult run = runProcess({kBin + "/kxrun", path("m.kxm")});
  EXPECT_EQ(run.status, 0);
  // main.c passes its own factor, 5, and scale.c multiplies it by its own, 7, which gives 35; one
  // shared factor would give 25 or 49. The y comes first because scaled logs it before it returns.
  EXPECT_EQ(run.err, "onLog: y\nonLog: 35\nonEnd: Program has ended\n");
}

TEST_F(Tools, ASymbolDefinedByTwoFilesIsRefusedNamingBoth) {
  const std::string a = write("a.c", "#include <kx.h>\nint32_t _vx = 1;\nKX_MAIN {}\n");
  const std::string b = write("b.c", "#include <kx.h>\nint32_t _vx = 2;\n");
  const kxtest::ProcessResult cc = runProcess({kBin + "/kxcc", a, b, "-o", path("m.kxm")});
  // Status 1 and the text below are kxmod's, passed on by kxcc; kxcc's own complaints about its
  // arguments end with 2.
  EXPECT_EQ(cc.status, 1);
  // The files are named as the compiler's file symbols name them.
  EXPECT_EQ(cc.err, "kxmod: symbol _vx is defined in both a.c and b.c\n");
  EXPECT_FALSE(fs::exists(path("m.kxm")));
}

// helper is defined in the other file and _fdelay is a runtime command, so both resolve, and only
// the two remaining names are reported. Both appear in one run: the first unknown symbol does not
// end the check.
TEST_F(Tools, AnUnknownCommandFailsWhenTheModuleIsBuilt) {
  write("good.c", "#include <kx.h>\nvoid helper(void) { _fdelay(1); }\n");
  write("bad.c", R"(#include <kx.h>
void _fnosuchcommand(void);
void helper(void);
int strlen(const char *s);
KX_MAIN { helper(); _fnosuchcommand(); _fdelay(strlen("abc")); }
)");
  const kxtest::ProcessResult cc = runProcess(
      {"/bin/sh", "-c", "cd '" + dir_.string() + "' && " + kBin + "/kxcc good.c bad.c -o m.kxm"});
  EXPECT_EQ(cc.status, 1);
  EXPECT_EQ(cc.err,
            "kxmod: bad.c: unknown symbol '_fnosuchcommand': neither a runtime command nor defined "
            "by the module (modules have no C library; see kx.h)\n"
            "kxmod: bad.c: unknown symbol 'strlen': neither a runtime command nor defined by the "
            "module (modules have no C library; see kx.h)\n");
  EXPECT_FALSE(fs::exists(path("m.kxm")));
}

TEST_F(Tools, TheRuntimeSymbolListIsTheRegistrys) {
  // kxmod's list is every link name kxrun --symbols shows, and nothing else.
  const kxtest::ProcessResult symbols = runProcess({kBin + "/kxrun", "--symbols"});
  ASSERT_EQ(symbols.status, 0);
  std::string expected;
  // The link name is the part of a line before its first space. On a line without one, find gives
  // npos and substr takes the whole line.
  for (const std::string& line : kxtest::lines(symbols.out))
    expected += line.substr(0, line.find(' ')) + "\n";
  std::ifstream list(kBin + "/../sdk/kx_symbols.txt");
  // The texts are compared whole, so the order of the names and the line end after the last one
  // must agree too.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), expected);
}

TEST_F(Tools, WatchesShowFloatAndStringGlobalsAsTheirValues) {
  // The module changes its globals after Flip returns, so frame 1 shows the starting values and
  // frame 3 shows two changes: score 2, and speed 2 times 0.5, which is 1. In name$ the tab is
  // written \x09 and the score follows it directly, so \x091 is a tab and then a 1.
  const kxtest::ProcessResult r =
      runProcess({kBin + "/kxrun", "--virtual-time", "--frames", "3", "--watch",
                  "score,score%,speed#,name$,score$", kxtest::modulePath("tools_watch")});
  EXPECT_EQ(r.status, 0) << r.err;
  // score$ reads an integer global as a string: 0 is the empty string, other words are no live
  // string and are not followed.
  EXPECT_EQ(r.out,
            "frame 1 score=0 score%=0 speed#=0 name$=\"\" score$=\"\"\n"
            "frame 2 score=1 score%=1 speed#=0.5 name$=\"Ann \\\"\\\\\\x091\" score$=(no string)\n"
            "frame 3 score=2 score%=2 speed#=1 name$=\"Ann \\\"\\\\\\x092\" score$=(no string)\n");
  const kxtest::ProcessResult missing =
      runProcess({kBin + "/kxrun", "--virtual-time", "--frames", "3", "--watch", "pace#",
                  kxtest::modulePath("tools_watch")});
  EXPECT_EQ(missing.status, 255);
  // The tag decides what is looked for, so the message asks for a float global and repeats the
  // name with its tag.
  EXPECT_EQ(missing.err, "kxrun: --watch: the module defines no float global pace#\n");
  // Names in the language ignore case and compiled symbols are lower case: a name written as in
  // the program finds its global.
  const kxtest::ProcessResult cased =
      runProcess({kBin + "/kxrun", "--virtual-time", "--frames", "2", "--watch", "Score,SPEED#",
                  kxtest::modulePath("tools_watch")});
  EXPECT_EQ(cased.status, 0) << cased.err;
  // The values are found under the lower-case symbols, but the names are printed as they were
  // typed.
  EXPECT_EQ(cased.out, "frame 1 Score=0 SPEED#=0\nframe 2 Score=1 SPEED#=0.5\n");
}

TEST_F(Tools, ShotsGoIntoAFolderMadeWithItsParents) {
  // Neither the folder nor its two parents exist yet.
  const std::string shots = path("a/b/shots");
  const kxtest::ProcessResult r =
      runProcess({kBin + "/kxrun", "--virtual-time", "--frames", "2", "--screenshot", "2",
                  "--shots", shots, kxtest::modulePath("tools_watch")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The frame number is padded to six digits. Both frames are run, but only frame 2 was asked for,
  // so frame 1 must leave no picture.
  EXPECT_TRUE(fs::is_regular_file(shots + "/frame-000002.png"));
  EXPECT_FALSE(fs::exists(shots + "/frame-000001.png"));

  // A file where the folder would go stops the run before it starts.
  const std::string blocked = write("blocked", "");
  const kxtest::ProcessResult b =
      runProcess({kBin + "/kxrun", "--virtual-time", "--frames", "2", "--screenshot", "1",
                  "--shots", blocked + "/sub", kxtest::modulePath("tools_watch")});
  EXPECT_EQ(b.status, 255);
  // Only the beginning is compared, because the reason after the colon is not fixed by this test.
  EXPECT_EQ(b.err.rfind("kxrun: --shots: cannot make the folder '" + blocked + "/sub': ", 0), 0u)
      << b.err;
}

// The module loops until its clock has moved by 1000 ms, which under virtual time does not happen
// without a wait, so it cannot end by itself. The warning takes about 10 s of real time to come,
// well inside the two minutes waitForLine allows by default.
TEST_F(Tools, AVirtualTimeProgramThatNeverWaitsIsToldSoOnce) {
  kxtest::RunningProcess kxrun(
      {kBin + "/kxrun", "--virtual-time", kxtest::modulePath("tools_spin")});
  ASSERT_TRUE(kxrun.waitForLine("onLog: spinning"));
  ASSERT_TRUE(
      kxrun.waitForLine("kxrun: the program has run for 10 s of real time without "
                        "waiting; under --virtual-time its clock stands still until it "
                        "waits"));
  // The signal has to come before finish(), which reads to the end of the output: the spinning
  // program would not close it. SIGKILL cannot be caught, so the process ends whatever it is
  // doing.
  ASSERT_TRUE(kxrun.signal(SIGKILL));
  const kxtest::ProcessResult r = kxrun.finish();
  // Killed by a signal, the process has no exit status of its own, which ProcessResult shows as
  // -1.
  EXPECT_EQ(r.status, -1);
}

// The program runs on a thread of its own: its waits at every Flip count, however long the run.
TEST_F(Tools, AVirtualTimeProgramThatWaitsEveryFrameIsNotWarned) {
  kxtest::RunningProcess kxrun(
      {kBin + "/kxrun", "--virtual-time", kxtest::modulePath("tools_flip")});
  ASSERT_TRUE(kxrun.waitForLine("onLog: flipping"));
  // One second more than the 10 s the warning speaks of, counted from when the program is known to
  // be running, so a wrong warning would have had time to appear.
  std::this_thread::sleep_for(std::chrono::seconds(11));
  ASSERT_TRUE(kxrun.signal(SIGTERM));
  const kxtest::ProcessResult r = kxrun.finish();
  // This is a piece of the warning awaited in the test before. If that text is reworded, this one
  // has to follow, or the check would pass whatever was printed.
  EXPECT_EQ(r.err.find("without waiting"), std::string::npos) << r.err;
}

// The launcher is kept out of the loop over the other tools because its texts differ: Usage has a
// capital letter, and an unknown option is named without quotes. Only the first line of that error
// is compared, so more may follow it.
TEST_F(Tools, TheGameLauncherAnswersHelpAndVersion) {
  const std::string gorvelle = kBin + "/gorvelle";
  const kxtest::ProcessResult help = runProcess({gorvelle, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: gorvelle ", 0), 0u) << help.out;
  const kxtest::ProcessResult version = runProcess({gorvelle, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("gorvelle ") + KX_VERSION + "\n");
  const kxtest::ProcessResult bad = runProcess({gorvelle, "--windowed"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("gorvelle: unknown option --windowed\n", 0), 0u) << bad.err;
}

}  // namespace
