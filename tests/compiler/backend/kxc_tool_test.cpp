// kxc as a user meets it: its command line, its messages and exit statuses, and what each
// kind of output leaves behind (a module, a stand-alone executable, a run, nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kx_version.h"
#include "support/run_module.h"

namespace fs = std::filesystem;

namespace {

// Runs the built kxc as a separate process and judges it by its exit status, its output and the
// files it leaves. Tests that need files write a small program into a Scratch folder, compile it
// and, in several cases, run the module or executable that came out. The kxc helper passes plain
// arguments; where the environment or working folder matters, /usr/bin/env is started in front.
// The statuses expected are 0 for success, 1 for errors in the program, at compile time or while
// it runs, and 2 for a wrong command line or an unreadable file.
const std::string kKxc = std::string(KX_BIN_DIR) + "/kxc";

// A folder of the test's own, removed afterwards.
struct Scratch {
  fs::path dir;
  Scratch() {
    // Process id and test name keep parallel runs apart. current_test_info() is null outside a
    // running test, so a Scratch has to be made inside a test body.
    dir = fs::path(KX_TEST_BUILD_DIR) /
          ("kxc_tool_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Runs on a failed ASSERT too, as that returns from the test.
  ~Scratch() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
};

kxtest::ProcessResult kxc(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kKxc};
  argv.insert(argv.end(), args.begin(), args.end());
  return kxtest::runProcess(argv);
}

TEST(KxcTool, HelpAndVersion) {
  auto help = kxc({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: kxc FILE -o MODULE.kxm"), std::string::npos) << help.out;
  auto version = kxc({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("kxc ") + KX_VERSION + "\n");
}

TEST(KxcTool, CommandLineMistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "kxc: unknown option --bogus (kxc --help lists the options)\n"},
      {{}, "kxc: no program file given (kxc FILE -o MODULE.kxm; kxc --help for more)\n"},
      {{"a.kx"},
       "kxc: nothing to make of a.kx: give -o MODULE.kxm, --exe NAME, --run or "
       "--check\n"},
      {{"a.kx", "-o"}, "kxc: -o needs the module file to write\n"},
      {{"a.kx", "b.kx", "--check"}, "kxc: one program file only: a.kx and b.kx given\n"},
      {{"a.kx", "-o", "a.kxm", "--check"},
       "kxc: choose one of -o, --exe, --run and --check (--check given with another)\n"},
  };
  // Nothing here creates a.kx, so these messages must come before kxc tries to open the file.
  for (const Case& c : cases) {
    auto r = kxc(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
  }
}

TEST(KxcTool, AMissingOrUnreadableFileIsNamedWithTheReason) {
  Scratch s;
  auto missing = kxc({(s.dir / "none.kx").string(), "--check"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "kxc: cannot read " + (s.dir / "none.kx").string() + ": No such file or directory\n");
  // On Linux a folder can be opened like a file and fails on the first read, so it is a case of
  // its own.
  auto folder = kxc({s.dir.string(), "--check"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "kxc: cannot read " + s.dir.string() + ": it is a folder, not a file\n");
}

TEST(KxcTool, CheckReportsSortedDiagnosticsAndWritesNothing) {
  Scratch s;
  std::string file = s.write("bad.kx", "x = 1\nDebugLog y\nText 1\nGoto nowhere\n");
  // Started inside the folder with a bare file name, so that diagnostics begin with bad.kx: and
  // not with a full path.
  auto r = kxtest::runProcess({"/usr/bin/env", "-C", s.dir.string(), kKxc, "--check", "bad.kx"});
  EXPECT_EQ(r.status, 1);
  // Every line is FILE:LINE:COL: severity: message, in the order of the lines.
  auto lines = kxtest::lines(r.err);
  ASSERT_GE(lines.size(), 2u) << r.err;
  int lastLine = 0;
  for (const auto& l : lines) {
    ASSERT_EQ(l.rfind("bad.kx:", 0), 0u) << l;
    // Skips the 7 characters of bad.kx: and stops at the next colon, so bad.kx:3:1: gives 3.
    int line = std::stoi(l.substr(7));
    EXPECT_GE(line, lastLine) << r.err;
    lastLine = line;
  }
  EXPECT_NE(r.err.find("bad.kx:3:1: error: 'Text' needs 3 to 5 arguments"), std::string::npos)
      << r.err;
  auto good = kxtest::runProcess(
      {"/usr/bin/env", "-C", s.dir.string(), kKxc, "--check", s.write("good.kx", "x = 1\n")});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 2);
}

TEST(KxcTool, RunPassesKxrunsStatusAndLeavesNoTemporaryFiles) {
  Scratch s;
  fs::create_directories(s.dir / "tmp");
  std::string ok = s.write("ok.kx", "DebugLog \"ran\"\n");
  // Compiles, then fails while running: index 2 is outside a(1).
  std::string bad = s.write("bad.kx", "Dim a(1)\ni = 2\na(i) = 1\n");
  auto run = [&](const std::string& file) {
    // Points temporary files at a folder that starts empty, so that leftovers of either run show
    // in the last check.
    return kxtest::runProcess({"/usr/bin/env", "TMPDIR=" + (s.dir / "tmp").string(),
                               "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", kKxc, file,
                               "--run", "--virtual-time"});
  };
  auto r = run(ok);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kxtest::reports(r.err),
            (std::vector<std::string>{"onLog: ran", "onEnd: Program has ended"}));
  auto e = run(bad);
  EXPECT_EQ(e.status, 1) << e.err;
  EXPECT_EQ(kxtest::reports(e.err),
            (std::vector<std::string>{"onError: Array index out of bounds"}));
  EXPECT_TRUE(fs::is_empty(s.dir / "tmp"));
}

TEST(KxcTool, AStandAloneExecutableRunsFromAnotherFolder) {
  Scratch s;
  std::string src = s.write("hello.kx",
                            "f = WriteFile(\"out.txt\")\n"
                            "WriteLine f, \"hello \" + (6 * 7)\n"
                            "CloseFile f\n");
  std::string exe = (s.dir / "hello").string();
  auto built = kxc({src, "--exe", exe});
  ASSERT_EQ(built.status, 0) << built.err;
  fs::create_directories(s.dir / "elsewhere");
  // Renamed into a new folder and started there, the program cannot depend on its old path or on
  // files beside it.
  fs::rename(exe, s.dir / "elsewhere" / "moved");
  auto r = kxtest::runProcess({"/usr/bin/env", "-C", (s.dir / "elsewhere").string(),
                               "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "./moved"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(s.dir / "elsewhere" / "out.txt");
  std::string line;
  // getline takes off the LF alone, which leaves the CR in the text.
  std::getline(in, line);
  EXPECT_EQ(line, "hello 42\r");  // WriteLine ends a line with CR LF
}

TEST(KxcTool, AModuleCarriesTheProgramsSymbolNames) {
  Scratch s;
  std::string src = s.write("names.kx",
                            "Type Coat\nField x\nEnd Type\nGlobal Score = 7\n"
                            "Graphics 64, 48, 0, 2\nc.Coat = New Coat\nFlip\n"
                            "Score = NextLevel()\nFlip\n"
                            "Function NextLevel()\nReturn 8\nEnd Function\n");
  std::string module = (s.dir / "names.kxm").string();
  auto built = kxc({src, "-o", module});
  ASSERT_EQ(built.status, 0) << built.err;
  std::ifstream in(module, std::ios::binary);
  // The inner brackets keep this from being parsed as a function declaration; the module may hold
  // zero bytes, which the iterators copy like the others.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The added zero byte makes the name end there: _tcoat would not be found inside a longer
  // _tcoats.
  for (const char* name : {"__MAIN", "__DATA", "_vscore", "_tcoat", "_fnextlevel"})
    EXPECT_NE(bytes.find(std::string(name) + '\0'), std::string::npos) << name;
  // kxrun --watch reads them by the program's own names (in lower case).
  auto watched = kxtest::runProcess({"/usr/bin/env", "SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy", std::string(KX_BIN_DIR) + "/kxrun",
                                     "--virtual-time", "--watch", "score,#coat", module});
  EXPECT_EQ(watched.status, 0) << watched.err;
  // One line per Flip: the first comes before NextLevel() returns 8, the second after; #coat
  // counts the one object made.
  EXPECT_EQ(watched.out, "frame 1 score=7 #coat=1\nframe 2 score=8 #coat=1\n");
}

TEST(KxcTool, DebugHooksOnlyWithDashGAndLineDirectivesAlways) {
  Scratch s;
  std::string src = s.write("hooks.kx",
                            "x = 1\nFunction F(n)\n  Return n + 1\nEnd Function\n"
                            "DebugLog F(x)\n");
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  ASSERT_EQ(
      kxc({src, "-o", (s.dir / "plain.kxm").string(), "--emit-c", (s.dir / "plain.c").string()})
          .status,
      0);
  ASSERT_EQ(kxc({src, "-g", "-o", (s.dir / "debug.kxm").string(), "--emit-c",
                 (s.dir / "debug.c").string()})
                .status,
            0);
  std::string plain = read(s.dir / "plain.c"), debug = read(s.dir / "debug.c");
  // Counted without a bracket, so that even a bare mention of a hook would show in the plain text.
  for (const char* hook : {"__kxDebugStmt", "__kxDebugEnter", "__kxDebugLeave"}) {
    EXPECT_EQ(count(plain, hook), 0u) << hook;
    EXPECT_GT(count(debug, hook), 0u) << hook;
  }
  // Three statements, each hooked once; the main program and F entered; F left.
  EXPECT_EQ(count(debug, "__kxDebugStmt("), 3u);
  EXPECT_EQ(count(debug, "__kxDebugEnter("), 2u);
  EXPECT_EQ(count(debug, "__kxDebugLeave("), 1u);
  EXPECT_NE(plain.find("#line 1 \"" + src + "\"\nvoid __MAIN(void) {"), std::string::npos) << plain;
  EXPECT_NE(plain.find("#line 2 \"" + src + "\"\nint32_t _ff("), std::string::npos) << plain;
  EXPECT_NE(plain.find("#line 5"), std::string::npos) << plain;
}

TEST(KxcTool, StartsWithoutAnyDeviceLibrary) {
  if (!fs::exists("/usr/bin/readelf")) GTEST_SKIP() << "readelf is not installed";
  // Lists the dynamic section, where the libraries kxc itself asks for are named; what those load
  // in turn is not in it.
  auto r = kxtest::runProcess({"/usr/bin/readelf", "-d", kKxc});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* lib : {"SDL", "X11", "sndfile", "xkbcommon", "xcb", "freetype"})
    EXPECT_EQ(r.out.find(lib), std::string::npos) << lib << "\n" << r.out;
}

TEST(KxcTool, GdbStopsAtAProgramLineOfAStandAloneBuiltWithDashG) {
  if (!fs::exists("/usr/bin/gdb")) GTEST_SKIP() << "gdb is not installed";
  Scratch s;
  std::string src =
      s.write("prog.kx", "x = 1\nFor i = 1 To 3\n  x = x * 2\nNext\nDebugLog \"x = \" + x\n");
  std::string exe = (s.dir / "prog").string();
  auto built = kxc({src, "-g", "--exe", exe});
  ASSERT_EQ(built.status, 0) << built.err;
  // -nx leaves out the user's gdb start-up files and -batch ends gdb after the commands. Pending
  // is on so that a breakpoint whose line gdb does not know yet is taken without a question. The
  // kill comes after the second stop, so the third pass is not reached.
  auto r = kxtest::runProcess({"/usr/bin/env",
                               "SDL_VIDEODRIVER=dummy",
                               "SDL_AUDIODRIVER=dummy",
                               "/usr/bin/gdb",
                               "-nx",
                               "-batch",
                               "-ex",
                               "set breakpoint pending on",
                               "-ex",
                               "break prog.kx:3",
                               "-ex",
                               "run",
                               "-ex",
                               "print l_x",
                               "-ex",
                               "continue",
                               "-ex",
                               "print l_x",
                               "-ex",
                               "kill",
                               exe});
  // Stopped twice on the program's line 3, which gdb shows, with x at 1 then 2.
  EXPECT_NE(r.out.find("hit Breakpoint 1, __MAIN () at " + src + ":3"), std::string::npos)
      << r.out << r.err;
  // gdb stops before the line runs, so the first print gives 1 and the next, after one doubling,
  // 2; $1 and $2 number the printed values.
  EXPECT_NE(r.out.find("3\t  x = x * 2\n$1 = 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("$2 = 2\n"), std::string::npos) << r.out;
}

}  // namespace
