// Tests of the font rasteriser: face resolution through fontconfig and added files, the
// cell-height sizing and character range, widths from the font's own advances, synthesised
// styles, underlines, and refusal of files that are not fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fonts/font_raster.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

const char* const kLiberationDir = "/usr/share/fonts/truetype/liberation2";

std::unique_ptr<RasterFont> openFont(const std::string& face, int height, bool bold = false,
                                     bool italic = false, bool underline = false,
                                     const std::string& file = "") {
  std::string error;
  auto font = RasterFont::open({face, height, bold, italic, underline, file}, error);
  EXPECT_TRUE(font) << face << ": " << error;
  return font;
}

// A scratch directory removed with the fixture.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("kx_fonts_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The pixel advance a design advance gives at a size: advance x ppem / unitsPerEm, rounded.
int scaledAdvance(int designAdvance, int ppem) {
  return (2 * designAdvance * ppem + 2048) / (2 * 2048);
}

TEST(FontResolve, CommonNamesFindMetricCompatibleFaces) {
  struct Case {
    const char* face;
    bool bold, italic;
    const char* family;
    const char* style;
  } cases[] = {
      {"arial", false, false, "Liberation Sans", "Regular"},
      {"Arial", true, false, "Liberation Sans", "Bold"},
      {"arial", false, true, "Liberation Sans", "Italic"},
      {"arial", true, true, "Liberation Sans", "Bold Italic"},
      {"courier", false, false, "Liberation Mono", "Regular"},
      {"COURIER", true, false, "Liberation Mono", "Bold"},
  };
  for (const Case& c : cases) {
    auto font = openFont(c.face, 12, c.bold, c.italic);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), c.family) << c.face;
    EXPECT_EQ(font->style(), c.style) << c.face;
    // A real face of the style is used, nothing synthesised.
    EXPECT_FALSE(font->syntheticBold()) << c.face;
    EXPECT_FALSE(font->syntheticItalic()) << c.face;
  }
}

TEST(FontResolve, UnknownFamilyGetsASubstitute) {
  auto font = openFont("no such family anywhere", 12);
  ASSERT_TRUE(font);
  EXPECT_FALSE(font->family().empty());
  EXPECT_GT(font->metrics().height, 0);
}

// Positive heights are cell heights: ppem = round(2048 h / (winAscent + winDescent)) and the
// height is the win ascent plus descent at that ppem (Liberation Sans 1854/434, Liberation
// Mono 1705/615).
TEST(FontMetrics, PositiveHeightIsTheCellHeight) {
  struct Case {
    const char* face;
    int height, ppem, cell, ascent;
  } cases[] = {
      {"arial", 24, 21, 23, 19},  {"arial", 13, 12, 14, 11},   {"arial", 12, 11, 12, 10},
      {"courier", 12, 11, 12, 9}, {"courier", 24, 21, 23, 17}, {"arial", 100, 90, 100, 81},
  };
  for (const Case& c : cases) {
    auto font = openFont(c.face, c.height);
    ASSERT_TRUE(font);
    const FontMetrics& m = font->metrics();
    EXPECT_EQ(m.pixelsPerEm, c.ppem) << c.face << " " << c.height;
    EXPECT_EQ(m.height, c.cell) << c.face << " " << c.height;
    EXPECT_EQ(m.ascent, c.ascent) << c.face << " " << c.height;
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_EQ(m.internalLeading, m.height - m.pixelsPerEm);
    // ANSI range of a font whose first character is the space.
    EXPECT_EQ(m.firstChar, 30);
    EXPECT_EQ(m.lastChar, 255);
    EXPECT_EQ(m.defaultChar, 31);
    EXPECT_EQ(m.breakChar, 32);
  }
}

TEST(FontMetrics, ZeroNegativeAndHugeHeightsStaySane) {
  auto zero = openFont("arial", 0);
  auto twelve = openFont("arial", 12);
  ASSERT_TRUE(zero && twelve);
  EXPECT_EQ(zero->metrics().height, twelve->metrics().height);

  // A negative height is the em height.
  auto em = openFont("arial", -21);
  ASSERT_TRUE(em);
  EXPECT_EQ(em->metrics().pixelsPerEm, 21);
  EXPECT_EQ(em->metrics().height, 23);

  for (int h : {100000, -100000, INT32_MAX, INT32_MIN}) {
    auto big = openFont("arial", h);
    ASSERT_TRUE(big) << h;
    EXPECT_LE(big->metrics().height, kMaxFontHeight) << h;
    EXPECT_GE(big->metrics().height, kMaxFontHeight - 2) << h;
    auto cell = big->drawChar('W');
    EXPECT_EQ(cell.bits.size(), static_cast<size_t>(cell.width) * big->metrics().height);
  }
}

// Widths follow the font's own advances: Liberation Sans Bold shares Arial Bold's advance
// widths ("W" 1933, "i" 569, "A" 1479 of 2048 units), Liberation Mono's every advance is 1229.
TEST(FontWidths, AdvancesScaledFromTheFontsMetrics) {
  auto bold = openFont("arial", 24, true);
  ASSERT_TRUE(bold);
  const int ppem = bold->metrics().pixelsPerEm;
  ASSERT_EQ(ppem, 21);
  EXPECT_EQ(bold->charWidth('W'), scaledAdvance(1933, ppem));  // 20
  EXPECT_EQ(bold->charWidth('i'), scaledAdvance(569, ppem));   // 6
  EXPECT_EQ(bold->charWidth('A'), scaledAdvance(1479, ppem));  // 15

  auto regular = openFont("arial", 24);
  EXPECT_EQ(regular->charWidth('W'), scaledAdvance(1933, ppem));
  EXPECT_EQ(regular->charWidth('i'), scaledAdvance(455, ppem));  // 5

  auto mono = openFont("courier", 12);
  for (char32_t ch : {U'i', U'W', U' ', U'\u20AC', U'\u00E9'})
    EXPECT_EQ(mono->charWidth(ch), scaledAdvance(1229, 11)) << static_cast<int>(ch);
}

// Widths are taken from the advance table, cells from the loaded glyph: the two agree for every
// character of every range, a character the face lacks included, in every style and size.
TEST(FontGlyphs, MeasuredWidthsAreTheDrawnCellWidths) {
  struct Case {
    const char* face;
    int height;
    bool bold, italic;
  } cases[] = {{"arial", 12, false, false},
               {"arial", 24, true, false},
               {"courier", -21, false, true},
               {"times new roman", 17, true, true},
               {"arial", 7, false, false}};
  for (const Case& c : cases) {
    auto font = openFont(c.face, c.height, c.bold, c.italic);
    ASSERT_TRUE(font);
    std::vector<char32_t> chars{U'\u4E00', U'\u20AC'};
    for (char32_t ch = 0x1E; ch <= 0xFF; ++ch) chars.push_back(ch);
    for (char32_t ch : chars)
      EXPECT_EQ(font->drawChar(ch).width, font->charWidth(ch))
          << c.face << " " << c.height << " U+" << std::hex << static_cast<int>(ch);
  }
}

TEST(FontGlyphs, CellsMatchWidthsAndCarryInk) {
  auto font = openFont("arial", 24, true);
  ASSERT_TRUE(font);
  const int h = font->metrics().height;
  for (char32_t ch : {U'W', U'i', U'g', U'\u20AC', U'\u00C9'}) {
    auto cell = font->drawChar(ch);
    EXPECT_EQ(cell.width, font->charWidth(ch));
    ASSERT_EQ(cell.bits.size(), static_cast<size_t>(cell.width) * h);
    int inked = 0;
    for (uint8_t b : cell.bits) {
      EXPECT_TRUE(b == 0 || b == 1);
      inked += b;
    }
    EXPECT_GT(inked, 0) << static_cast<int>(ch);
  }
  // "g" reaches below the baseline, "W" does not.
  auto inkBelowBaseline = [&](char32_t ch) {
    auto cell = font->drawChar(ch);
    int n = 0;
    for (int y = font->metrics().ascent; y < h; ++y)
      for (int x = 0; x < cell.width; ++x) n += cell.bits[y * cell.width + x];
    return n;
  };
  EXPECT_GT(inkBelowBaseline('g'), 0);
  EXPECT_EQ(inkBelowBaseline('W'), 0);
  // A space is blank.
  auto space = font->drawChar(' ');
  for (uint8_t b : space.bits) EXPECT_EQ(b, 0);
}

TEST(FontGlyphs, UnderlineRunsAcrossTheWholeCellBelowTheBaseline) {
  auto plain = openFont("arial", 24);
  auto under = openFont("arial", 24, false, false, true);
  ASSERT_TRUE(plain && under);
  const int h = under->metrics().height;
  auto cell = under->drawChar(' ');
  std::vector<int> fullRows;
  for (int y = 0; y < h; ++y) {
    int n = 0;
    for (int x = 0; x < cell.width; ++x) n += cell.bits[y * cell.width + x];
    if (n == cell.width)
      fullRows.push_back(y);
    else
      EXPECT_EQ(n, 0) << "row " << y;
  }
  ASSERT_FALSE(fullRows.empty());
  EXPECT_GE(fullRows.front(), under->metrics().ascent);
  EXPECT_LT(fullRows.back(), h);
  // Underlining changes neither widths nor metrics.
  EXPECT_EQ(under->charWidth('W'), plain->charWidth('W'));
  EXPECT_EQ(under->metrics().height, plain->metrics().height);
}

TEST(FontFiles, AddedFileIsFoundByFamilyAndBySynthesis) {
  TempDir dir;
  const std::string copy = dir.file("serif-copy.ttf");
  fs::copy_file(std::string(kLiberationDir) + "/LiberationSerif-Regular.ttf", copy);

  ASSERT_TRUE(addFontFile(copy));
  EXPECT_TRUE(isFontFileAdded(copy));
  EXPECT_EQ(addedFontFamilies(copy), std::vector<std::string>{"Liberation Serif"});

  // The family now resolves to the added file before anything fontconfig knows.
  auto byFamily = openFont("liberation serif", 16);
  ASSERT_TRUE(byFamily);
  EXPECT_EQ(fs::path(byFamily->filePath()).filename(), "serif-copy.ttf");

  // Naming the file with a face that is no family uses the file itself; the file holds only
  // the regular face, so bold and italic are synthesised.
  auto bold = openFont("serif-copy", 16, true, true, false, copy);
  auto regular = openFont("serif-copy", 16, false, false, false, copy);
  ASSERT_TRUE(bold && regular);
  EXPECT_EQ(bold->filePath(), regular->filePath());
  EXPECT_TRUE(bold->syntheticBold());
  EXPECT_TRUE(bold->syntheticItalic());
  EXPECT_EQ(bold->charWidth('W'), regular->charWidth('W') + 1);
  auto ink = [](const RasterFont::Cell& c) {
    int n = 0;
    for (uint8_t b : c.bits) n += b;
    return n;
  };
  EXPECT_GT(ink(bold->drawChar('l')), ink(regular->drawChar('l')));

  // Additions nest; the last removal makes the family resolve elsewhere again.
  ASSERT_TRUE(addFontFile(copy));
  EXPECT_TRUE(removeFontFile(copy));
  EXPECT_TRUE(isFontFileAdded(copy));
  EXPECT_TRUE(removeFontFile(copy));
  EXPECT_FALSE(isFontFileAdded(copy));
  EXPECT_FALSE(removeFontFile(copy));
  auto after = openFont("liberation serif", 16);
  ASSERT_TRUE(after);
  EXPECT_NE(fs::path(after->filePath()).filename(), "serif-copy.ttf");
  std::string error;
  EXPECT_FALSE(RasterFont::open({"serif-copy", 16, false, false, false, copy}, error));
  EXPECT_FALSE(error.empty());
}

TEST(FontFiles, FilesThatAreNoFontsAreRefused) {
  TempDir dir;
  const std::string text = dir.file("notes.ttf");
  std::ofstream(text) << "this is not a font file, only some text that claims the name";
  const std::string empty = dir.file("empty.ttf");
  std::ofstream{empty};
  const std::string truncated = dir.file("cut.ttf");
  {
    std::ifstream in(std::string(kLiberationDir) + "/LiberationSans-Regular.ttf", std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), 64);
    std::ofstream(truncated, std::ios::binary) << head;
  }
  for (const std::string& bad :
       {text, empty, truncated, dir.file("missing.ttf"), dir.file(""), std::string("/dev/zero")}) {
    EXPECT_FALSE(addFontFile(bad)) << bad;
    EXPECT_FALSE(isFontFileAdded(bad)) << bad;
  }
}

}  // namespace
}  // namespace kx::platform
