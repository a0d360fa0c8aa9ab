// The shipped tools and stand-alone executables, run as processes.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "support/run_module.h"

namespace {

using kxtest::modulePath;
using kxtest::runProcess;

// Starts the built command-line tools and stand-alone executables as child processes and checks
// their exit status and what they write. Nearly all tests pass an argument list to runProcess,
// which waits for the child, and then compare the collected text; the signal test holds a
// RunningProcess so that it can act while the program is still waiting. Modules come from the
// module build folder, from ready-made images in kTestBin, or from C sources that scratchModule
// writes and kxcc compiles. Programs are given by path, because the spawn call does no PATH
// search.
const std::string kBin = KX_BIN_DIR;
const std::string kTestBin = KX_TEST_BUILD_DIR;

TEST(Kxrun, ReportsLinesAndExitStatus) {
  struct Case {
    // Returning from the main program and ending through End both give status 0, but only the
    // first writes an onEnd line.
    const char* module;
    int status;
    const char* stderrText;
  } cases[] = {
      {"rt_hello", 0, "onLog: first\nonLog: second -2147483648\nonEnd: Program has ended\n"},
      {"rt_end", 0, "onLog: before\n"},
      {"rt_divzero", 1, "onError: Integer divide by zero\n"},
  };
  for (const auto& c : cases) {
    auto r = runProcess({kBin + "/kxrun", modulePath(c.module)});
    EXPECT_EQ(r.status, c.status) << c.module;
    // The whole stream is compared, so one extra line on standard error fails the case.
    EXPECT_EQ(r.err, c.stderrText) << c.module;
  }
}

TEST(Kxrun, TraceShowsTheDebugHooks) {
  auto quiet = runProcess({kBin + "/kxrun", modulePath("rt_trace")});
  EXPECT_EQ(quiet.err, "onEnd: Program has ended\n");
  auto traced = runProcess({kBin + "/kxrun", "--trace", modulePath("rt_trace")});
  EXPECT_EQ(traced.err, "onEnter: 1 2 3\nonStatement: 10 20\nonLeave\nonEnd: Program has ended\n");
}

TEST(Kxrun, UnreadableOrUnlinkableModulesExitWith255) {
  auto missing = runProcess({kBin + "/kxrun", "/nonexistent/module.kxm"});
  // 255 keeps a module that could not be loaded apart from one that ran and failed, which gives 1.
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  auto unlinkable = runProcess({kBin + "/kxrun", kTestBin + "/missing_symbol.kxm"});
  EXPECT_EQ(unlinkable.status, 255);
  EXPECT_NE(unlinkable.err.find("Can't find symbol: _fnosuchcommand"), std::string::npos);
  // This image has 4 bytes of code and puts _vend at offset 4, one past the last byte at offset 3.
  // The refusal is the general message, with no symbol named.
  auto bad = runProcess({kBin + "/kxrun", kTestBin + "/bad_symbol.kxm"});
  EXPECT_EQ(bad.status, 255);
  EXPECT_NE(bad.err.find("Unable to run Kestrix Basic module"), std::string::npos);
}

TEST(Kxrun, SymbolsListsEveryTextWithItsLinkName) {
  auto r = runProcess({kBin + "/kxrun", "--symbols"});
  EXPECT_EQ(r.status, 0);
  // Each line is the link name, a space and the registered text. The line end in the searched
  // string makes the text match to its end, so a longer text with the same start would not pass.
  EXPECT_NE(r.out.find("__kxStrConst _kxStrConst\n"), std::string::npos);
  EXPECT_NE(r.out.find("_fdelay Delay%millisecs\n"), std::string::npos);
  EXPECT_NE(r.out.find("_fend End\n"), std::string::npos);
}

TEST(Kxrun, SigtermEndsTheProgramQuietly) {
  // The program logs, then waits; once its line has arrived it is known to be running, and
  // only that process is signalled.
  kxtest::RunningProcess kxrun({kBin + "/kxrun", modulePath("rt_wait")});
  ASSERT_TRUE(kxrun.waitForLine("onLog: waiting"));
  ASSERT_TRUE(kxrun.signal(SIGTERM));
  kxtest::ProcessResult r = kxrun.finish();
  // A process killed by SIGTERM itself would show as -1 here; 0 means kxrun handled the signal and
  // exited normally.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "onLog: waiting\n");
}

TEST(Kxrun, AFailedStartExitsWithOneAndNamesTheCause) {
  // Children inherit this process's environment, so the setting reaches both programs. The last
  // argument, 1, replaces a value that is already there.
  setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
  auto r = runProcess({kBin + "/kxrun", modulePath("rt_hello")});
  auto s = runProcess({kTestBin + "/standalone_hello"});
  // Restored before the checks, because children started by later tests inherit it too.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unable to start program: no display"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("onLog"), std::string::npos);  // the program never ran
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("Unable to start program: no display"), std::string::npos) << s.err;
}

// Writes a C file into a fresh folder and returns the folder.
std::string scratchModule(const std::string& name, const std::string& source) {
  std::string dir = kTestBin + "/scratch_" + name;
  // Emptying the folder first keeps a module from an earlier run from being mistaken for this
  // one's result.
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a compiler reads it.
  std::ofstream(dir + "/" + name + ".c") << source;
  return dir;
}

TEST(Kxcc, CompilesFromAnyFolderAndTheModuleRuns) {
  std::string dir = scratchModule("greet", R"(#include <kx.h>
static int32_t twice(int32_t n) { return n * 2; }
int32_t _vcounter = 20;
KX_MAIN {
  _vcounter = twice(_vcounter) + 2;
  _fdebuglog(__kxStrConcat(KX_STR("counter "), __kxStrFromInt(_vcounter)));
}
)");
  // Relative paths, run from inside the scratch folder.
  auto cc =
      runProcess({"/bin/sh", "-c", "cd '" + dir + "' && " + kBin + "/kxcc greet.c -o greet.kxm"});
  ASSERT_EQ(cc.status, 0) << cc.err;
  auto run = runProcess({kBin + "/kxrun", dir + "/greet.kxm"});
  EXPECT_EQ(run.status, 0);
  // twice(20) is 40, and adding 2 gives 42: the global's initial value, the call to the static
  // function and the string helpers must all have been linked correctly.
  EXPECT_EQ(run.err, "onLog: counter 42\nonEnd: Program has ended\n");
}

TEST(Kxmod, RejectsRelocationsItCannotExpressAndNamesThem) {
  std::string dir = scratchModule("pic", R"(#include <kx.h>
extern int32_t elsewhere;
KX_MAIN { _fdelay(elsewhere); }
)");
  // With -fpic the compiler reaches the external variable through the global offset table, which
  // needs a relocation kind that kxmod refuses. The check below stops at the common prefix, so the
  // exact kind does not matter.
  auto cc = runProcess({kBin + "/kxcc", dir + "/pic.c", "-o", dir + "/pic.kxm", "-fpic"});
  EXPECT_NE(cc.status, 0);
  EXPECT_NE(cc.err.find("kxmod: unsupported relocation R_X86_64_"), std::string::npos) << cc.err;
}

TEST(Kxmod, NeedsAnEntryPoint) {
  std::string dir = scratchModule("nomain", "int f(int x) { return x + 1; }\n");
  auto cc = runProcess({kBin + "/kxcc", dir + "/nomain.c", "-o", dir + "/nomain.kxm"});
  EXPECT_NE(cc.status, 0);
  EXPECT_NE(cc.err.find("defines no __MAIN"), std::string::npos) << cc.err;
}

TEST(Standalone, RunsItsEmbeddedModule) {
  auto r = runProcess({kTestBin + "/standalone_hello"});
  EXPECT_EQ(r.status, 0);
}

TEST(Standalone, ExitsWithOneAfterARuntimeError) {
  auto r = runProcess({kTestBin + "/standalone_divzero"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Integer divide by zero"), std::string::npos);
}

TEST(Standalone, LinkFailuresEndTheProcessWithMinusOne) {
  struct Case {
    const char* exe;
    const char* message;
  } cases[] = {
      {"standalone_missing_symbol", "Can't find symbol: _fnosuchcommand"},
      {"standalone_bad_symbol", "Unable to run Kestrix Basic module"},
      {"standalone_truncated", "Unable to run Kestrix Basic module"},
  };
  for (const auto& c : cases) {
    auto r = runProcess({kTestBin + "/" + c.exe});
    // An exit status keeps only the low eight bits, so an exit with -1 is seen here as 255.
    EXPECT_EQ(r.status, 255) << c.exe;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.exe << ": " << r.err;
  }
}

TEST(Standalone, ExportsItsEntryPoints) {
  auto r = runProcess({"/usr/bin/nm", "-D", "--defined-only", kTestBin + "/standalone_hello"});
  // nm prints the name last on its line, so the leading space and the line end make this match the
  // whole symbol name.
  EXPECT_NE(r.out.find(" _kxWinMain@0\n"), std::string::npos);
  EXPECT_NE(r.out.find(" runtimeGetRuntime\n"), std::string::npos);
}

}  // namespace
