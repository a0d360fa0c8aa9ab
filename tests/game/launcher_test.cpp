// The gorvelle executable before its game runs: the command line, finding the game's folder
// from anywhere, and a message naming the file when one is missing or not what it should be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game_files.h"
#include "runtime/descriptor.h"
#include "runtime/runtime.h"
#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;
using kxtest::runProcess;

const std::string kGorvelle = std::string(KX_BIN_DIR) + "/gorvelle";

// A scratch folder, removed afterwards.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/gorvelle-test-XXXXXX";
    dir_ = mkdtemp(name);
  }
  ~Scratch() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Runs the program from the folder `cwd`.
kxtest::ProcessResult runIn(const fs::path& cwd, const std::vector<std::string>& argv) {
  fs::path here = fs::current_path();
  fs::current_path(cwd);
  auto r = runProcess(argv);
  fs::current_path(here);
  return r;
}

// Files that open and start like a BMP picture or a WAV sound, but hold nothing more.
void writeGameFiles(const fs::path& root) {
  fs::create_directories(root / "images");
  for (const char* name : gorvelle::kGameFiles) {
    std::ofstream f(root / name, std::ios::binary);
    if (fs::path(name).extension() == ".wav")
      f.write("RIFF\x04\0\0\0WAVE", 12);
    else
      f.write("BM\0\0\0\0", 6);
  }
}

TEST(GorvelleProgram, HelpAndUnknownOptions) {
  auto help = runProcess({kGorvelle, "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* said : {"--window", "--integer-scale", "Alt+Enter"})
    EXPECT_NE(help.out.find(said), std::string::npos) << said;
  EXPECT_NE(help.out.find("images/"), std::string::npos);
  auto bad = runProcess({kGorvelle, "--fullscreen-please"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown option --fullscreen-please"), std::string::npos);
  EXPECT_NE(bad.err.find("Usage: gorvelle"), std::string::npos);
}

// (Without its first file, images/player.bmp, a folder does not hold the game's files at all:
// the search order below covers that.)
TEST(GorvelleProgram, AFileThatIsMissingOrWrongIsNamed) {
  struct Case {
    const char* file;
    const char* damage;  // "remove", "folder" (a folder in its place) or "garbage"
    const char* message;
  } cases[] = {
      {"images/title.bmp", "remove", "Cannot load the game file images/title.bmp: No such file"},
      {"umbrella.wav", "remove", "Cannot load the game file umbrella.wav: No such file"},
      {"images/floor.bmp", "folder", "Cannot load the game file images/floor.bmp: Is a directory"},
      {"images/grave.bmp", "garbage",
       "Cannot load the game file images/grave.bmp: it is not a BMP picture"},
      {"scream.wav", "garbage", "Cannot load the game file scream.wav: it is not a WAV sound"},
  };
  for (const auto& c : cases) {
    Scratch s;
    writeGameFiles(s.dir());
    fs::remove(s.dir() / c.file);
    if (std::string(c.damage) == "folder") fs::create_directory(s.dir() / c.file);
    if (std::string(c.damage) == "garbage") std::ofstream(s.dir() / c.file) << "garbage";
    auto r = runIn(s.dir(), {kGorvelle});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
  }
}

TEST(GorvelleProgram, StartsFromAnyFolderWithTheFilesBesideItOrInShare) {
  // A copy of the program in bin/, its files beside it or in share/gorvelle; started from an
  // unrelated folder, it finds them (and names the one that is missing there).
  for (const char* layout : {"bin", "share/gorvelle"}) {
    Scratch s;
    fs::create_directories(s.dir() / "bin");
    fs::create_directories(s.dir() / "elsewhere");
    fs::copy_file(kGorvelle, s.dir() / "bin" / "gorvelle");
    writeGameFiles(s.dir() / layout);
    fs::remove(s.dir() / layout / "heehee.wav");
    auto r = runIn(s.dir() / "elsewhere", {(s.dir() / "bin" / "gorvelle").string()});
    EXPECT_EQ(r.status, 1) << layout;
    EXPECT_NE(r.err.find("Cannot load the game file heehee.wav"), std::string::npos)
        << layout << ": " << r.err;
  }
}

// Where the game's files are looked for: the current folder when it holds the first of them
// (an unrelated images/ folder does not count), then the program's folder, then
// ../share/gorvelle from it. Each folder lacks a file of its own, so the message names the
// folder taken, and the folder itself.
TEST(GorvelleProgram, TheGameFolderIsTheFirstThatHoldsTheGamesFiles) {
  enum Has { None, Unrelated, Files };
  struct Case {
    Has here, bin, share;
    const char* expected;  // the file named, or "" when no folder holds the files
    const char* folder;    // "here", "bin" or "share/gorvelle"
  } cases[] = {
      {Files, Files, Files, "coat.wav", "here"},
      {Unrelated, Files, Files, "burp.wav", "bin"},
      {None, Files, None, "burp.wav", "bin"},
      {Unrelated, None, Files, "bump.wav", "share/gorvelle"},
      {Unrelated, Unrelated, Unrelated, "", ""},
  };
  for (const Case& c : cases) {
    Scratch s;
    const fs::path root = fs::canonical(s.dir());
    fs::create_directories(root / "bin");
    fs::create_directories(root / "here");
    fs::copy_file(kGorvelle, root / "bin" / "gorvelle");
    const std::pair<const char*, Has> folders[] = {
        {"here", c.here}, {"bin", c.bin}, {"share/gorvelle", c.share}};
    const char* lacks[] = {"coat.wav", "burp.wav", "bump.wav"};
    for (size_t i = 0; i < 3; ++i) {
      const fs::path dir = root / folders[i].first;
      if (folders[i].second == Unrelated) {
        fs::create_directories(dir / "images");
        std::ofstream(dir / "images" / "holiday.png") << "not the game's";
      }
      if (folders[i].second != Files) continue;
      writeGameFiles(dir);
      fs::remove(dir / lacks[i]);
    }
    auto r = runIn(root / "here", {(root / "bin" / "gorvelle").string()});
    EXPECT_EQ(r.status, 1) << c.folder;
    const std::string expected =
        *c.expected ? std::string("Cannot load the game file ") + c.expected +
                          ": No such file or directory (in " + (root / c.folder).string() + ")"
                    : "Cannot find the game's pictures: images/player.bmp is not in " +
                          (root / "here").string() + ", " + (root / "bin").string() + " nor " +
                          (root / "share/gorvelle").string() + ".";
    EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
  }
}

TEST(GorvelleProgram, WithoutItsFilesAnywhereItSaysSo) {
  Scratch s;
  fs::create_directories(s.dir() / "bin");
  fs::copy_file(kGorvelle, s.dir() / "bin" / "gorvelle");
  auto r = runIn(s.dir(), {(s.dir() / "bin" / "gorvelle").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot find the game's pictures"), std::string::npos) << r.err;
}

TEST(GorvelleProgram, AFileThatCannotBeDecodedStopsTheGameNamingIt) {
  // The files pass the first check (right headers) but hold no picture: the game's first load
  // fails and the run ends with the file's name instead of running on with no image.
  Scratch s;
  writeGameFiles(s.dir());
  auto r = runIn(s.dir(), {kGorvelle, "--window"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot load the game file images/player.bmp"), std::string::npos) << r.err;
}

}  // namespace
