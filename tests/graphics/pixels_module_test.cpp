// The image, buffer and drawing commands through the real linker and run frame: a module run by
// kxrun (debug mode, headless) in a fresh directory logs its results; the error modules end
// with the errors of the image and buffer checks, with the debug flag and without it; files
// claiming huge images are refused by every loading command.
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
    return kxtest::runKxrun(module, debug, dir_);
  }
  std::string dir_;
};

TEST_F(PixelsModule, CommandsGiveTheirResults) {
  kxtest::ProcessResult r = run("pixels_commands");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> want = {
      "onLog: colorred 44",  // Color 300, 0, 0 spills into bit 24; red keeps 44
      "onLog: colorgreen 0",
      "onLog: midx 2",
      "onLog: midy 3",
      "onLog: autox 4",
      "onLog: autoy 2",
      "onLog: saveimage 1",
      "onLog: save1x1 1",
      "onLog: size1x1 58",
      "onLog: savestrip 1",
      "onLog: animwidth 32",
      "onLog: animred 20",  // cells (0, 0), (32, 0), (64, 0)
      "onLog: animred 40",
      "onLog: animred 60",
      "onLog: firstred 60",  // first 2 with two columns: the second row's first cell
      // In debug mode a failed load says why before its 0.
      "onLog: LoadImage(\"missing.png\"): no such file",
      "onLog: loadmissing 0",
      "onLog: LoadImage(\"strip\"): no such file",
      "onLog: loadnoext 0",
      "onLog: at84 16777215",
      "onLog: at83 0",
      "onLog: at115 16777215",
      "onLog: at116 0",
      "onLog: overlap 1",
      "onLog: touch 0",
      "onLog: collide 1",
      "onLog: rectcollide 1",
      "onLog: rectsoverlap 1",
      "onLog: scaledwidth 20",
      "onLog: scaledhandle 10",
      "onLog: resizedwidth 8",  // about the handle (10, 10): -3.5 .. 3.5 widens to -4 .. 4
      "onLog: resizedheight 4",
      "onLog: readorigin 65280",
      "onLog: readfast 65280",
      "onLog: outside 0",
      "onLog: getcolor 255",
      "onLog: fast 255",
      "onLog: loadbuffer 1",
      "onLog: loadedred 20",
      "onLog: savebuffer 1",
      "onLog: frontcurrent 1",
      "onLog: done 1",
      "onEnd: Program has ended",
  };
  EXPECT_EQ(lines(r.err), want);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/px.bmp"), 58u);
}

// Handles, frames and counts are checked with the debug flag and without it alike, so a stale
// image or buffer handle stops the program with its error instead of reaching freed memory.
TEST_F(PixelsModule, ChecksEndTheProgramInEveryRun) {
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
      {"pixels_error_stalebuffer", "Buffer does not exist"},
      {"pixels_error_stalefast", "Buffer does not exist"},
      {"pixels_error_stalesave", "Buffer does not exist"},
  };
  for (bool debug : {true, false}) {
    for (const Case& k : cases) {
      kxtest::ProcessResult r = run(k.module, debug);
      EXPECT_EQ(r.status, 1) << k.module << " debug " << debug << "\n" << r.err;
      EXPECT_EQ(lines(r.err),
                (std::vector<std::string>{"onLog: before", std::string("onError: ") + k.error}))
          << k.module << " debug " << debug;
    }
  }
}

// A 280-byte progressive JPEG claiming 40000 x 40000 pixels is refused by LoadImage,
// LoadAnimImage and LoadBuffer from its header; CreateImage past the image size limit gives 0.
TEST_F(PixelsModule, HugeImagesAreRefused) {
  std::filesystem::copy_file(std::string(KX_PIXEL_FIXTURES) + "/huge_progressive.jpg",
                             dir_ + "/huge.jpg");
  kxtest::ProcessResult r = run("pixels_hostile", false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{"onLog: loadimage 0", "onLog: loadanimimage 0",
                                                    "onLog: loadbuffer 0", "onLog: createframes 0",
                                                    "onLog: createside 0", "onLog: createfine 1",
                                                    "onEnd: Program has ended"}));
}

}  // namespace
