// A test fixture with a fresh temporary directory for sound files, over the sound data helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sound_bytes.h"

namespace kxtest {

// A fresh temporary directory removed afterwards.
class SoundDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kxaudio-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string writeWav(const std::string& name, const SoundSpec& s) {
    writeBytes(path(name), wavBytes(s));
    return path(name);
  }

  std::string dir_;
};

}  // namespace kxtest
