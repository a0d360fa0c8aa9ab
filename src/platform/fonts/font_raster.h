// Font rasterising over FreeType and fontconfig with the sizing and measuring rules of the classic
// Windows text functions: a positive height is the cell height (ascent plus descent), glyphs are
// hinted for black-and-white output and drawn crisp (one bit a pixel), widths are whole pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx::platform {

// What a font is asked for.
struct FontRequest {
  std::string face;  // family name, matched without regard to case
  // Positive: the cell height in pixels; negative: the em height (pixels per em); 0: the
  // default height. The size reached is capped (kMaxFontHeight).
  int height = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // A font file added with addFontFile whose face is used when no added file has a family
  // named `face`; empty for a plain family name.
  std::string file;
};

// Cell heights and em sizes above this are drawn at this size; with every glyph kept in one
// atlas, larger sizes would cost memory out of all proportion to their use on a game screen.
inline constexpr int kMaxFontHeight = 256;
// The cell height a request of height 0 gets.
inline constexpr int kDefaultFontHeight = 12;

// Text metrics of an opened font, in pixels and character codes.
struct FontMetrics {
  int height = 0;   // ascent + descent: the height of every cell and line of text
  int ascent = 0;   // baseline distance from the top of the cell
  int descent = 0;  // below the baseline
  int internalLeading = 0;
  int pixelsPerEm = 0;
  // Character range of the ANSI code page and its default and break characters, as the
  // classic text metrics give them (first 30, last 255, default 31 for the usual font).
  int firstChar = 0;
  int lastChar = 0;
  int defaultChar = 0;
  int breakChar = 0;
};

class RasterFont {
 public:
  // Opens the face that stands for the request: an added font file of that family, else the
  // file the request names, else fontconfig's best match for the family (metric-compatible
  // faces stand in for common names: "arial" finds Liberation Sans, "courier" Liberation
  // Mono). A bold or italic face of the family is used when there is one; otherwise bold and
  // italic are synthesised. Null with the cause in error when no face can be opened.
  static std::unique_ptr<RasterFont> open(const FontRequest& request, std::string& error);
  ~RasterFont();
  RasterFont(const RasterFont&) = delete;
  RasterFont& operator=(const RasterFont&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  // Family and style names and file of the face in use, and whether bold or italic are drawn
  // by synthesis.
  const std::string& family() const { return family_; }
  const std::string& style() const { return style_; }
  const std::string& filePath() const { return path_; }
  bool syntheticBold() const { return fakeBold_; }
  bool syntheticItalic() const { return fakeItalic_; }

  // Width of a character's cell: its advance scaled to the size and rounded to whole pixels
  // (widened by a synthesised bold). A character the face lacks measures as the face's
  // missing-glyph shape.
  int charWidth(char32_t ch);
  // The cell of a character: charWidth(ch) x height pixels, one byte each (1 inked, 0 not), the
  // glyph on the baseline with its origin at the cell's left edge and the underline when asked
  // for; ink outside the cell is dropped.
  struct Cell {
    int width = 0;
    std::vector<uint8_t> bits;  // width x height, row after row
  };
  Cell drawChar(char32_t ch);

 private:
  struct Face;
  RasterFont() = default;
  unsigned glyphIndex(char32_t ch) const;
  bool loadGlyph(char32_t ch, int flags);
  int loadedWidth() const;

  std::unique_ptr<Face> face_;
  FontMetrics metrics_;
  std::string family_, style_, path_;
  bool fakeBold_ = false;
  bool fakeItalic_ = false;
  int boldStrength_ = 0;  // pixels a synthesised bold glyph is widened by
  bool underline_ = false;
  int underlineTop_ = 0;
  int underlineSize_ = 0;
};

// Adds a font file so that its faces can be found by family name (nested: a file added twice
// needs two removals). False when the file cannot be read or holds no face FreeType can open,
// with the reason in why when given.
bool addFontFile(const std::string& path, std::string* why = nullptr);
// Undoes one addFontFile; false if the file is not added.
bool removeFontFile(const std::string& path);
// Whether a file is added (tests and the device's clean-up checks).
bool isFontFileAdded(const std::string& path);
// The family names of every face in the added file, empty if it is not added.
std::vector<std::string> addedFontFamilies(const std::string& path);

}  // namespace kx::platform
