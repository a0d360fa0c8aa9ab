// The command reference: every registered command described and no description of a command
// that is not there, the copy in the tree the one the build generates, every example in it a
// program kxc takes, and kxc --help-command printing one entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;
using kxtest::runProcess;

const std::string kBin = KX_BIN_DIR;

// A file that cannot be opened gives an empty string and no error, so callers must check that they
// got real content.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Reference, EveryRegisteredCommandIsDescribedAndEveryDescribedOneIsRegistered) {
  const kxtest::ProcessResult r = runProcess({kBin + "/kxdocgen", "--check"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Also fails on output to stderr from a run that exits with 0.
  EXPECT_EQ(r.err, "");
}

TEST(Reference, TheCopyInTheTreeIsTheGeneratedOne) {
  const std::string generated = readAll(KX_COMMANDS_MD);
  // Two unreadable files would compare as equal empty strings, so a known heading is looked for
  // first.
  ASSERT_NE(generated.find("### LoadFont"), std::string::npos);
  // Compared inside EXPECT_TRUE so that a mismatch prints the hint below and not both whole
  // documents.
  EXPECT_TRUE(generated == readAll(std::string(KX_SOURCE_DIR) + "/docs/commands.md"))
      << "docs/commands.md is out of date: cmake --build BUILD --target update_commands_md";
}

TEST(Reference, EveryExampleIsAProgramTheCompilerTakes) {
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("kx-reference-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::istringstream md(readAll(KX_COMMANDS_MD));
  std::string line, block, heading;
  bool inBlock = false;
  int examples = 0;
  while (std::getline(md, line)) {
    // The latest heading names the example's file and appears in the failure message, so it must
    // be read before the block under it.
    if (line.rfind("### ", 0) == 0) heading = line.substr(4);
    if (!inBlock && line == "```kx") {
      inBlock = true;
      block.clear();
    } else if (inBlock && line == "```") {
      inBlock = false;
      const std::string file = (dir / (heading + ".kx")).string();
      // The temporary stream closes at the end of this statement, so the file is complete on disk
      // before kxc reads it.
      std::ofstream(file, std::ios::binary) << block;
      const kxtest::ProcessResult r = runProcess({kBin + "/kxc", "--check", file});
      EXPECT_EQ(r.status, 0) << "the example of " << heading << ":\n" << block << r.err;
      ++examples;
    } else if (inBlock) {
      block += line + "\n";
    }
  }
  EXPECT_FALSE(inBlock) << "an example is not closed";
  // Without this the test would pass when no example was found, for instance because the document
  // came back empty.
  EXPECT_GT(examples, 0);
  fs::remove_all(dir);
}

TEST(Reference, HelpCommandPrintsTheEntryOfANameInAnyCase) {
  struct Case {
    const char* name;
    const char* firstLine;
    const char* inside;
  };
  // firstLine is matched as a prefix of the output. Entries ending in a line break fix the whole
  // first line; those of ImagesCollide and Mid leave its end open.
  const Case cases[] = {
      {"loadfont",
       "LoadFont(fontname$, height = 12, bold = 0, italic = 0, underline = 0) -> integer    "
       "[Text]\n",
       "0 when there is"},
      {"IMAGESCOLLIDE", "ImagesCollide(image1, x1, y1, frame1, image2, x2, y2, frame2) -> integer",
       "Errors: \"Image does not exist\"; \"Image frame out of range\"."},
      {"Print", "Print(string$ = \"\")    [Text]\n", "Example:\n    Print \"Score: \" + score\n"},
      {"Rnd", "Rnd(from#, to# = 0) -> float    [Maths]\n", "both included"},
      {"Mid", "Mid(string$, start, count = -1) -> string", "\"parameter must be greater than 0\""},
  };
  for (const Case& c : cases) {
    const kxtest::ProcessResult r = runProcess({kBin + "/kxc", "--help-command", c.name});
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out.rfind(c.firstLine, 0), 0u) << c.name << ":\n" << r.out;
    EXPECT_NE(r.out.find(c.inside), std::string::npos) << c.name << ":\n" << r.out;
  }
}

TEST(Reference, HelpCommandNamesWhatIsWrong) {
  const kxtest::ProcessResult unknown = runProcess({kBin + "/kxc", "--help-command", "LoadFnt"});
  EXPECT_EQ(unknown.status, 2);
  // The error must go to stderr alone, with the name repeated as it was typed.
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("no command is named LoadFnt"), std::string::npos) << unknown.err;
  const kxtest::ProcessResult missing = runProcess({kBin + "/kxc", "--help-command"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--help-command needs one command's name"), std::string::npos)
      << missing.err;
}

}  // namespace
