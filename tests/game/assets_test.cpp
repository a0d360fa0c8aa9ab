// Checks the game's shipped asset files: every bitmap decodes through the runtime's image
// decoder with the sheet size its cells and frames need and stays visible in 16-bit display
// formats, and every sound is a clean, unclipped 16-bit PCM WAV at the common loudness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/images/image_decoder.h"

namespace {

const std::string kAssets = std::string(KX_SOURCE_DIR) + "/game/assets/";

// Whether a sheet's cells are figures on the mask colour, or solid pictures with no hole.
enum class Fill { Sprite, Solid };

struct BitmapCase {
  const char* file;
  int cellW, cellH, frames;
  Fill fill;
};

// Cell sizes and frame counts the game loads the files with; whole-file images are one frame.
const BitmapCase kBitmaps[] = {
    {"images/player.bmp", 64, 55, 2, Fill::Sprite},
    {"images/coatstand.bmp", 28, 53, 3, Fill::Sprite},
    {"images/brolly.bmp", 49, 53, 2, Fill::Sprite},
    {"images/bonus.bmp", 48, 48, 4, Fill::Sprite},
    {"images/uea.bmp", 39, 50, 2, Fill::Sprite},
    {"images/coat.bmp", 40, 40, 1, Fill::Sprite},
    {"images/boots.bmp", 40, 40, 1, Fill::Sprite},
    {"images/grave.bmp", 64, 55, 1, Fill::Sprite},
    {"images/leftwall.bmp", 33, 480, 1, Fill::Solid},
    {"images/topwall.bmp", 569, 33, 1, Fill::Solid},
    {"images/bottomwall.bmp", 569, 33, 1, Fill::Solid},
    {"images/rightwall.bmp", 38, 480, 1, Fill::Solid},
    {"images/floor.bmp", 64, 64, 1, Fill::Solid},
    {"images/gameover2.bmp", 254, 128, 1, Fill::Solid},
    {"images/startscreen.bmp", 450, 472, 1, Fill::Solid},
    {"images/title.bmp", 94, 11, 3, Fill::Sprite},
};

std::unique_ptr<kx::platform::Surface> load(const std::string& file) {
  return kx::platform::decodeImageFile(kAssets + file);
}

// A colour whose channels all vanish when a display keeps 5, 6 and 5 bits would turn into the
// mask colour there and be drawn as a hole.
bool fadesToMask(uint32_t rgb) {
  return rgb != 0 && ((rgb >> 16) & 0xFF) < 8 && ((rgb >> 8) & 0xFF) < 4 && (rgb & 0xFF) < 8;
}

TEST(GameBitmaps, SheetsDecodeWithTheirCellLayoutAndDrawnFrames) {
  for (const auto& c : kBitmaps) {
    SCOPED_TRACE(c.file);
    auto img = load(c.file);
    ASSERT_NE(img, nullptr) << "does not decode";
    EXPECT_EQ(img->width(), c.cellW * c.frames);
    EXPECT_EQ(img->height(), c.cellH);
    if (img->width() != c.cellW * c.frames || img->height() != c.cellH) continue;
    for (int f = 0; f < c.frames; ++f) {
      int drawn = 0, masked = 0, fading = 0;
      for (int y = 0; y < c.cellH; ++y) {
        for (int x = f * c.cellW; x < (f + 1) * c.cellW; ++x) {
          uint32_t rgb = img->get(x, y) & 0xFFFFFF;
          (rgb == 0 ? masked : drawn)++;
          fading += fadesToMask(rgb);
        }
      }
      EXPECT_GT(drawn, 0) << "frame " << f << " is empty";
      EXPECT_EQ(fading, 0) << "frame " << f << " has colours that vanish at 16 bits";
      if (c.fill == Fill::Sprite) {
        EXPECT_GT(masked, 0) << "frame " << f << " has no transparent background";
        // the figure stands on the mask colour: a good part of the cell's rim is transparent (a
        // sheet saved on a coloured background fails here)
        int rim = 0, clearRim = 0;
        for (int y = 0; y < c.cellH; ++y)
          for (int x = f * c.cellW; x < (f + 1) * c.cellW; ++x)
            if (y == 0 || y == c.cellH - 1 || x == f * c.cellW || x == (f + 1) * c.cellW - 1) {
              ++rim;
              clearRim += (img->get(x, y) & 0xFFFFFF) == 0;
            }
        EXPECT_GT(clearRim * 4, rim) << "frame " << f << ": rim mostly drawn";
      } else {
        EXPECT_EQ(masked, 0) << "a solid picture has " << masked << " holes";
      }
    }
  }
}

// The player is held to x 18..552; its drawn columns keep it between the walls there (the left
// wall ends at x 32, the right wall starts at x 602).
TEST(GameBitmaps, PlayerFigureStaysInsideTheWallsAtItsBounds) {
  auto img = load("images/player.bmp");
  ASSERT_NE(img, nullptr);
  auto leftWall = load("images/leftwall.bmp");
  ASSERT_NE(leftWall, nullptr);
  for (int f = 0; f < 2; ++f) {
    int first = 64, last = -1;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < 64; ++x)
        if (img->get(f * 64 + x, y) & 0xFFFFFF) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    EXPECT_GE(18 + first, leftWall->width()) << "frame " << f;
    EXPECT_LT(552 + last, 602) << "frame " << f;
  }
}

struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Reads a RIFF WAVE file's format chunk and 16-bit samples; false on any malformed structure.
bool readWav(const std::string& path, Wav& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    why = "not a RIFF WAVE file";
    return false;
  }
  bool haveFmt = false, haveData = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + at, b.begin() + at + 4);
    size_t len = le(b, at + 4, 4);
    if (at + 8 + len > b.size()) {
      why = "chunk '" + id + "' runs past the end";
      return false;
    }
    if (id == "fmt " && len >= 16) {
      out.format = le(b, at + 8, 2);
      out.channels = le(b, at + 10, 2);
      out.rate = le(b, at + 12, 4);
      out.bits = le(b, at + 22, 2);
      haveFmt = true;
    } else if (id == "data") {
      for (size_t i = 0; i + 1 < len; i += 2)
        out.samples.push_back(static_cast<int16_t>(le(b, at + 8 + i, 2)));
      haveData = true;
    }
    at += 8 + len + (len & 1);
  }
  if (!haveFmt || !haveData) why = "missing fmt or data chunk";
  return haveFmt && haveData;
}

const char* const kSounds[] = {"bump.wav", "coat.wav",   "scream.wav",  "mmmmm.wav",
                               "burp.wav", "heehee.wav", "umbrella.wav"};

TEST(GameSounds, AreShortUnclippedPcmAtOneLoudness) {
  std::vector<double> levels;
  for (const char* name : kSounds) {
    SCOPED_TRACE(name);
    Wav w;
    std::string why;
    ASSERT_TRUE(readWav(kAssets + name, w, why)) << why;
    EXPECT_EQ(w.format, 1) << "not plain PCM";
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.channels, 1);
    EXPECT_TRUE(w.rate == 22050 || w.rate == 44100) << w.rate;
    ASSERT_GT(w.rate, 0);
    double seconds = static_cast<double>(w.samples.size()) / w.rate;
    EXPECT_GE(seconds, 0.1);
    EXPECT_LE(seconds, 1.5);
    int peak = 0;
    double sum = 0;
    for (int16_t s : w.samples) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      sum += static_cast<double>(s) * s;
    }
    EXPECT_LT(peak, 32000) << "peak at full scale: clipped";
    ASSERT_FALSE(w.samples.empty());
    double rms = std::sqrt(sum / w.samples.size()) / 32768.0;
    ASSERT_GT(rms, 0.0);
    levels.push_back(20 * std::log10(rms));
  }
  double lo = *std::min_element(levels.begin(), levels.end());
  double hi = *std::max_element(levels.begin(), levels.end());
  EXPECT_LT(hi - lo, 2.0) << "loudness differs by " << hi - lo << " dB";
  EXPECT_GT(lo, -24.0) << "quietest sound at " << lo << " dBFS";
}

}  // namespace
