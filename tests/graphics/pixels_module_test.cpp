// The image, buffer and drawing commands through the real linker and run frame: a module run by
// kxrun (debug mode, headless) in a fresh directory logs its results; the error modules end
// with the errors of the image and buffer checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/run_module.h"

namespace {

using kxtest::lines;

class PixelsModule : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() /
            ("kx_pixels_module_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  kxtest::ProcessResult run(const std::string& module, bool debug = true) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir_,
                                     std::string(KX_BIN_DIR) + "/kxrun"};
    if (debug) argv.push_back("--debug");
    argv.push_back(kxtest::modulePath(module));
    return kxtest::runProcess(argv);
  }
  std::string dir_;
};

TEST_F(PixelsModule, CommandsGiveTheirResults) {
  kxtest::ProcessResult r = run("pixels_commands");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> want = {
      "onLog: colorred 44",  // Color 300, 0, 0 spills into bit 24; red keeps 44
      "onLog: colorgreen 0",    "onLog: midx 2",           "onLog: midy 3",
      "onLog: autox 4",         "onLog: autoy 2",          "onLog: saveimage 1",
      "onLog: save1x1 1",       "onLog: size1x1 58",       "onLog: savestrip 1",
      "onLog: animwidth 32",
      "onLog: animred 20",  // cells (0, 0), (32, 0), (64, 0)
      "onLog: animred 40",      "onLog: animred 60",
      "onLog: firstred 60",  // first 2 with two columns: the second row's first cell
      "onLog: loadmissing 0",   "onLog: loadnoext 0",      "onLog: at84 16777215",
      "onLog: at83 0",          "onLog: at115 16777215",   "onLog: at116 0",
      "onLog: overlap 1",       "onLog: touch 0",          "onLog: collide 1",
      "onLog: rectcollide 1",   "onLog: rectsoverlap 1",   "onLog: scaledwidth 20",
      "onLog: scaledhandle 10",
      "onLog: resizedwidth 8",  // about the handle (10, 10): -3.5 .. 3.5 widens to -4 .. 4
      "onLog: resizedheight 4", "onLog: readorigin 65280", "onLog: readfast 65280",
      "onLog: outside 0",       "onLog: getcolor 255",     "onLog: fast 255",
      "onLog: loadbuffer 1",    "onLog: loadedred 20",     "onLog: savebuffer 1",
      "onLog: frontcurrent 1",  "onLog: done 1",           "onEnd: Program has ended",
  };
  EXPECT_EQ(lines(r.err), want);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/px.bmp"), 58u);
}

TEST_F(PixelsModule, ChecksEndTheProgram) {
  struct Case {
    const char* module;
    const char* error;
  };
  const Case cases[] = {
      {"pixels_error_frames", "Not enough frames in bitmap"},
      {"pixels_error_count", "Illegal frame count"},
      {"pixels_error_first", "Illegal first frame"},
      {"pixels_error_noimage", "Image does not exist"},
      {"pixels_error_frame", "Image frame out of range"},
      {"pixels_error_framearg", "Image frame out of range"},
      {"pixels_error_buffer", "Buffer does not exist"},
  };
  for (const Case& k : cases) {
    kxtest::ProcessResult r = run(k.module);
    EXPECT_EQ(r.status, 1) << k.module << "\n" << r.err;
    EXPECT_EQ(lines(r.err),
              (std::vector<std::string>{"onLog: before", std::string("onError: ") + k.error}))
        << k.module;
  }
}

// Image handles and frames are checked without the debug flag too, so a stale handle stops the
// program with its error instead of reaching freed memory.
TEST_F(PixelsModule, ImageChecksHoldWithoutTheDebugFlag) {
  for (const char* module : {"pixels_error_noimage", "pixels_error_framearg"}) {
    kxtest::ProcessResult r = run(module, false);
    EXPECT_EQ(r.status, 1) << module << "\n" << r.err;
    ASSERT_EQ(lines(r.err).size(), 2u) << r.err;
    EXPECT_EQ(lines(r.err)[1].rfind("onError: Image", 0), 0u) << r.err;
  }
}

}  // namespace
