// Source files and messages: the line table, includes found relative to their includer and
// known again under another spelling, the reasons a file cannot be read, and messages sorted
// and printed in the form editors read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "front_support.h"

namespace kxc::test {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    // This is null unless a test is running, so a TempFolder may only be created inside a test
    // body.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The test name tells folders apart within a run, and the clock count keeps repeated runs of
    // one test from sharing a folder.
    path_ = fs::temp_directory_path() /
            (std::string("kx_front_") + info->name() + "_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code is needed because an exception leaving a destructor would
    // end the whole test program; a folder that cannot be removed is simply left behind.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Takes a name relative to the folder, creates the folders in between, so "lib/a.kx" works at
  // once, and returns the full path as text.
  std::string write(const std::string& name, const std::string& text) const {
    fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    // Binary mode keeps line ends exactly as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }

 private:
  fs::path path_;
};

TEST(SourceFile, LinesComeWithoutTheirEnds) {
  SourceManager sources;
  FileId id = sources.addFile("t.kx", "one\r\ntwo\n\nlast");
  const SourceFile& file = sources.file(id);
  // Starts are byte offsets: "one" with its two-byte line end takes 0 to 4, "two" starts at 5, the
  // empty line at 9 and "last" at 10.
  EXPECT_EQ(file.lineStarts, (std::vector<uint32_t>{0, 5, 9, 10}));
  EXPECT_EQ(file.line(1), "one");
  EXPECT_EQ(file.line(2), "two");
  EXPECT_EQ(file.line(3), "");
  EXPECT_EQ(file.line(4), "last");
  // Lines are numbered from 1, and a number outside the file, here 5 or 0, gives empty text rather
  // than an error.
  EXPECT_EQ(file.line(5), "");
  EXPECT_EQ(file.line(0), "");
  EXPECT_EQ(sources.file(sources.addFile("e.kx", "")).line(1), "");
}

TEST(SourceManager, IncludeIsFoundBesideItsIncluderAndKnownUnderEverySpelling) {
  TempFolder dir;
  std::string main = dir.write("main.kx", "");
  dir.write("lib/a.kx", "");
  dir.write("lib/b.kx", "");
  // The link gives lib a second path that cannot be matched by tidying up the text of the path;
  // the file system has to be asked.
  fs::create_directory_symlink(dir.path() / "lib", dir.path() / "alias");
  SourceManager sources;
  // The text is handed over directly, but main.kx also exists on disk, so that the include of it
  // further down can be recognised as this same file.
  FileId mainId = sources.addFile(main, "");
  std::string error;
  auto a = sources.loadInclude("lib/a.kx", mainId, error);
  ASSERT_TRUE(a) << error;
  EXPECT_FALSE(a->again);
  EXPECT_EQ(sources.file(a->id).path, (dir.path() / "lib/a.kx").string());
  auto b = sources.loadInclude("b.kx", a->id, error);  // beside a.kx, not beside main.kx
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(sources.file(b->id).path, (dir.path() / "lib/b.kx").string());
  // These cover a step up and back, a doubled slash, the linked folder and an absolute path. All
  // must lead to the id b.kx already has, with again set.
  std::vector<std::string> spellings = {"lib/../lib/b.kx", "./lib//b.kx", "alias/b.kx",
                                        (dir.path() / "lib/b.kx").string()};
  for (const std::string& spelling : spellings) {
    auto again = sources.loadInclude(spelling, mainId, error);
    ASSERT_TRUE(again) << spelling << ": " << error;
    EXPECT_TRUE(again->again) << spelling;
    EXPECT_EQ(again->id, b->id) << spelling;
  }
  // Seen from lib/b.kx this names the starting file, which was registered by addFile and not by an
  // include, and it still counts as known.
  auto cycle = sources.loadInclude("../main.kx", b->id, error);
  ASSERT_TRUE(cycle) << error;
  EXPECT_TRUE(cycle->again);
  EXPECT_EQ(cycle->id, mainId);
  EXPECT_EQ(sources.fileCount(), 3u);
}

// Programs written where file names ignore case and folders are separated by '\\'.
TEST(SourceManager, IncludeNamesFromOtherSystemsFindTheirFiles) {
  TempFolder dir;
  std::string main = dir.write("main.kx", "");
  dir.write("player.kx", "");
  dir.write("Lib/Util.kx", "");
  // These two names differ only in case, so the test needs a file system that keeps them apart.
  dir.write("twice/x.kx", "");
  dir.write("twice/X.kx", "");
  SourceManager sources;
  FileId mainId = sources.addFile(main, "");
  struct Case {
    std::string path;
    std::string onDisk;  // "" when the file is not found
    std::string reason;
  };
  // An exact name wins over one that differs in case, so "twice/x.kx" loads although X.kx is
  // beside it. "twice/x.KX" matches neither exactly and both otherwise, and is refused instead of
  // picking one.
  for (const Case& c : {
           Case{"Player.KX", "player.kx", ""},
           Case{"lib\\util.kx", "Lib/Util.kx", ""},
           Case{"LIB/util.KX", "Lib/Util.kx", ""},
           Case{".\\Lib\\Util.kx", "Lib/Util.kx", ""},
           Case{"twice/x.kx", "twice/x.kx", ""},
           Case{"Twice/X.kx", "twice/X.kx", ""},
           Case{"twice/x.KX", "",
                "both \"X.kx\" and \"x.kx\" match it but for case; write the name as it is on "
                "disk"},
           Case{"lib/missing.kx", "", "no such file or directory"},
       }) {
    std::string error;
    auto loaded = sources.loadInclude(c.path, mainId, error);
    if (c.onDisk.empty()) {
      EXPECT_FALSE(loaded) << c.path;
      EXPECT_EQ(error, c.reason) << c.path;
      continue;
    }
    ASSERT_TRUE(loaded) << c.path << ": " << error;
    EXPECT_EQ(sources.file(loaded->id).path, (dir.path() / c.onDisk).string()) << c.path;
  }
  // Each file was read once, however it was named.
  EXPECT_EQ(sources.fileCount(), 5u);
}

TEST(SourceManager, SaysWhyAFileCannotBeRead) {
  TempFolder dir;
  std::string main = dir.write("main.kx", "");
  // One byte over the limit is the smallest size that must be refused.
  dir.write("big.kx", std::string(SourceManager::kMaxFileBytes + 1, ' '));
  fs::create_directory(dir.path() / "folder.kx");
  SourceManager sources;
  FileId mainId = sources.addFile(main, "");
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c :
       {Case{"missing.kx", "no such file or directory"},
        Case{"folder.kx", "it is a folder, not a file"},
        Case{"/dev/null", "it is not a regular file"},
        Case{"big.kx", "it is larger than 16 MiB, the most a source file may hold"}}) {
    std::string error;
    EXPECT_FALSE(sources.loadInclude(c.path, mainId, error)) << c.path;
    EXPECT_EQ(error, c.reason) << c.path;
  }
  // A failed include registers nothing, so only main.kx is counted.
  EXPECT_EQ(sources.fileCount(), 1u);
}

// Includes through the parser: nested files in their place, a second inclusion and a cycle
// skipped, messages in an included file under that file's name.
TEST(ParserInclude, ParsesIncludedFilesInTheirPlace) {
  TempFolder dir;
  std::string main = dir.write("main.kx",
                               "Include \"lib/a.kx\"\n"
                               "x = 1\n"
                               "Include \"lib/../lib/a.kx\"\n"
                               "Include \"nowhere.kx\"\n");
  dir.write("lib/a.kx", "Include \"b.kx\"\nFunction f()\nEnd Function\n");
  // The broken second line checks recovery: it yields a message and no statement, and parsing
  // resumes at Type T on the next line.
  dir.write("lib/b.kx", "Include \"../main.kx\"\ny = 2 +\nType T\nEnd Type\n");
  SourceManager sources;
  Diagnostics diags;
  std::ifstream in(main);
  FileId mainId = sources.addFile(main, std::string(std::istreambuf_iterator<char>(in), {}));
  Program program = parseProgram(sources, mainId, diags);
  EXPECT_EQ(dumpProgram(program),
            "(include \"lib/a.kx\" {(include \"b.kx\" {(include \"../main.kx\" again) (type T)}) "
            "(function f () {})})\n"
            "(assign x 1)\n"
            "(include \"lib/../lib/a.kx\" again)\n"
            "(include \"nowhere.kx\" missing)\n");
  std::string prefix = dir.path().string() + "/";
  // The message in main.kx comes before the one in lib/b.kx, although b.kx is included from an
  // earlier line and sorts first by name. Messages are grouped by file, and main.kx was added
  // first.
  EXPECT_EQ(diags.format(sources),
            prefix +
                "main.kx:4:9: error: cannot read the included file \"nowhere.kx\": no such "
                "file or directory\n" +
                prefix +
                "lib/b.kx:2:8: error: expected an expression after '+', found end of line\n");
  const auto& first = program.statements[0]->as<IncludeStmt>();
  EXPECT_TRUE(first.loaded);
  EXPECT_EQ(sources.file(first.file).path, prefix + "lib/a.kx");
  EXPECT_EQ(first.pathRange.begin.col, 9u);
  // The range covers the quotes: ten characters from column 9, with an exclusive end at 19.
  EXPECT_EQ(first.pathRange.end.col, 19u);
}

TEST(ParserInclude, DeclarationsInAFileIncludedInsideAFunctionAreMisplaced) {
  TempFolder dir;
  std::string main = dir.write("main.kx", "");
  dir.write("inner.kx", "x = 1\nFunction g()\nEnd Function\n");
  SourceManager sources;
  Diagnostics diags;
  FileId mainId = sources.addFile(main, "Function f()\n  Include \"inner.kx\"\nEnd Function\n");
  Program program = parseProgram(sources, mainId, diags);
  // The Include itself is allowed inside a function and x = 1 stays in its body; only the nested
  // function is reported and left out of the tree.
  EXPECT_EQ(dumpProgram(program), "(function f () {(include \"inner.kx\" {(assign x 1)})})\n");
  EXPECT_EQ(
      diags.format(sources),
      dir.path().string() + "/inner.kx:2:1: error: 'Function' is only allowed at the top level\n");
}

TEST(ParserInclude, AChainOfIncludesStopsAtItsDepthLimit) {
  TempFolder dir;
  // The chain is longer than the limit, and its last file names f105.kx, which does not exist.
  // Running on to the end would therefore give a different message.
  for (int i = 0; i < 105; ++i) {
    dir.write("f" + std::to_string(i) + ".kx", "Include \"f" + std::to_string(i + 1) + ".kx\"\n");
  }
  SourceManager sources;
  Diagnostics diags;
  FileId mainId = sources.addFile((dir.path() / "main.kx").string(), "Include \"f0.kx\"\n");
  parseProgram(sources, mainId, diags);
  // With f0.kx as the first included file, f99.kx is the hundredth, so its own Include is the
  // first one refused. That single message is all that is printed.
  EXPECT_EQ(diags.format(sources),
            (dir.path() / "f99.kx").string() +
                ":1:9: error: the includes are nested too deeply (more than 100 files)\n");
}

TEST(Lexer, RefusesAFileOverTheSizeLimit) {
  SourceManager sources;
  Diagnostics diags;
  // Text given to addFile is accepted at any size here; the refusal comes from parsing, as one
  // message at 1:1 and a program without statements.
  FileId id = sources.addFile("big.kx", std::string(SourceManager::kMaxFileBytes + 1, 'x'));
  Program program = parseProgram(sources, id, diags);
  EXPECT_TRUE(program.statements.empty());
  EXPECT_EQ(diags.format(sources),
            "big.kx:1:1: error: the file is larger than 16 MiB, the most a source file may hold\n");
}

TEST(Diagnostics, AreSortedWithTheirNotesAndPrintedForEditors) {
  SourceManager sources;
  FileId a = sources.addFile("a.kx", "1\n2\n3\n");
  FileId b = sources.addFile("b.kx", "1\n");
  Diagnostics diags;
  diags.error({b, 1, 1}, "in b");
  diags.warning({a, 3, 2}, "late");
  // A note belongs to the message reported just before it and is printed after it, so this one
  // follows the warning at 3:2 even though its own place, 1:1, is earlier.
  diags.note({a, 1, 1}, "see the start");
  diags.error({a, 2, 5}, "second");
  diags.error({a, 2, 1}, "first");
  // A message without a place is printed with no file prefix and sorts ahead of those that have
  // one.
  diags.error({}, "about the whole run");
  EXPECT_TRUE(diags.hasErrors());
  // Only the four errors count; the warning and its note do not.
  EXPECT_EQ(diags.errorCount(), 4u);
  EXPECT_EQ(diags.format(sources),
            "error: about the whole run\n"
            "a.kx:2:1: error: first\n"
            "a.kx:2:5: error: second\n"
            "a.kx:3:2: warning: late\n"
            "a.kx:1:1: note: see the start\n"
            "b.kx:1:1: error: in b\n");
  Diagnostics clean;
  clean.warning({a, 1, 1}, "only a warning");
  EXPECT_FALSE(clean.hasErrors());
}

}  // namespace
}  // namespace kxc::test
