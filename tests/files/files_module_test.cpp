// The file commands through the real linker and run frame: a module run by kxrun in a fresh
// directory writes, reads, lists, copies and deletes; data never closed reaches the disk; the
// handle checks end the program with their errors with the debug flag and without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "support/run_module.h"
#include "temp_dir.h"

namespace {

using kxtest::lines;

class FilesModule : public kxtest::TempDirTest {
 protected:
  // Runs the module with kxrun, the test's directory being the current directory.
  kxtest::ProcessResult run(const char* module, bool debug = false) {
    return kxtest::runKxrun(module, debug, dir_);
  }
};

TEST_F(FilesModule, WriteReadListAndManageFiles) {
  kxtest::ProcessResult r = run("files_roundtrip", true);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> got = lines(r.err);
  const std::string cwd = std::filesystem::canonical(dir_).string();
  const std::vector<std::string> before = {
      "onLog: 30",  // FilePos after every write
      "onLog: 30",  // FileSize
      "onLog: 1",
      "onLog: 2",
      "onLog: 0",  // FileType of a file, a directory, nothing
      "onLog: 255",
      "onLog: 65535",
      "onLog: -2",
      "onLog: 1.500000",
      "onLog: s:abc",
      "onLog: s:line one",
      "onLog: 0",   // Eof before the empty last line
      "onLog: s:",  // the empty line
      "onLog: 1",   // Eof at the end
      "onLog: 0",   // SeekFile reports the sticky error
      "onLog: 3",   // but moved
      "onLog: 0",   // ReadInt in the error state
      "onLog: 1",
      "onLog: -2",
      "onLog: 7",  // OpenFile: seek, read, overwrite, read
                   // back
      // ReadFile and OpenFile of a missing file: 0, and in debug mode the reason.
      "onLog: ReadFile(\"data/none\"): no such file",
      "onLog: 0",
      "onLog: OpenFile(\"data/none\"): no such file",
      "onLog: 0",
      "onLog: 30",
      "onLog: 30",  // FileSize of the copy and of a wildcard
      "onLog: 1",
      "onLog: s:.",
      "onLog: s:..",
      "onLog: s:",  // the empty directory
      "onLog: 1",
  };
  const std::set<std::string> listing = {"onLog: s:.", "onLog: s:..", "onLog: s:all.bin",
                                         "onLog: s:copy.bin", "onLog: s:empty"};
  const std::vector<std::string> after = {
      "onLog: s:",
      "onLog: ReadDir(\"data/none\"): no such folder",
      "onLog: 0",  // ReadDir of a missing directory
      "onLog: 0",  // the copy deleted
      "onLog: 2",  // DeleteDir of a directory that holds files does nothing
      "onLog: 0",  // the empty one is gone
      "onLog: s:" + cwd,
      "onLog: s:" + cwd + "/data",
      "onEnd: Program has ended",
  };
  ASSERT_EQ(got.size(), before.size() + listing.size() + after.size()) << r.err;
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + before.size()), before);
  auto listed = got.begin() + static_cast<long>(before.size());
  EXPECT_EQ(std::set<std::string>(listed, listed + static_cast<long>(listing.size())), listing);
  EXPECT_EQ(std::vector<std::string>(listed + static_cast<long>(listing.size()), got.end()), after);

  // The file as the commands laid it out, with the overwritten int.
  EXPECT_EQ(kxtest::readFileBytes(path("data/all.bin")),
            (kxtest::Bytes{0xFF, 0xFF, 0xFF, 7,   0,   0,   0,   0x00, 0x00, 0xC0,
                           0x3F, 3,    0,    0,   0,   'a', 'b', 'c',  'l',  'i',
                           'n',  'e',  ' ',  'o', 'n', 'e', 13,  10,   13,   10}));
  // Written, never closed, and on the disk once the program has ended.
  EXPECT_EQ(kxtest::readFileBytes(path("unclosed.txt")),
            (kxtest::Bytes{'k', 'e', 'p', 't', 13, 10, 3, 0, 0, 0, 'x', 'y', 'z'}));
}

// A stream or listing used after its close stops the program with its error in every run, never
// reaching the freed stream.
TEST_F(FilesModule, ClosedHandlesAreErrorsInEveryRun) {
  for (bool debug : {true, false}) {
    kxtest::ProcessResult file = run("files_closed_file", debug);
    EXPECT_EQ(file.status, 1) << debug;
    EXPECT_EQ(lines(file.err),
              (std::vector<std::string>{"onLog: closed", "onError: File does not exist"}))
        << debug;
    kxtest::ProcessResult dir = run("files_closed_dir", debug);
    EXPECT_EQ(dir.status, 1) << debug;
    EXPECT_EQ(lines(dir.err),
              (std::vector<std::string>{"onLog: closed", "onError: Directory does not exist"}))
        << debug;
  }
}

}  // namespace
