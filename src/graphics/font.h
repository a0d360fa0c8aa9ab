// Fonts: a face measured once and laid out as a glyph atlas canvas of white glyphs on black, and
// text drawn by colouring the needed cells in a scratch canvas and copying that line masked onto
// the target, so text clips and moves with the target's viewport and origin. A loaded font is
// measured at load, the device's default font at its first use, so a program that shows no
// text never opens a face; each glyph is drawn into its cell the first time text needs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

namespace platform {
class RasterFont;
}

class Canvas;
class GraphicsDevice;

// A font whose glyph atlas would hold more pixels than this is refused, as an image file of
// more pixels is.
inline constexpr int64_t kMaxAtlasPixels = int64_t{1} << 24;

class Font {
 public:
  // One atlas cell: its place in the atlas and its width; every cell is height() pixels high.
  struct Cell {
    int32_t x = 0, y = 0, width = 0;
  };

  // What the font is made from: a family name or font file, and the style asked for.
  struct Request {
    std::string name;
    int height = 0;
    bool bold = false, italic = false, underline = false;
  };

  // Made by GraphicsDevice::loadFont (and for the default font), destroyed by the device.
  Font(GraphicsDevice& device, Request request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  GraphicsDevice& device() const { return device_; }
  // The text metric height: the height of every cell and line of text.
  int height() const { return glyphs().height; }
  int firstCode() const { return glyphs().first; }
  int endCode() const { return glyphs().end; }  // last code + 1
  int defaultCode() const { return glyphs().defaultCode; }
  // True when the font has a cell of its own for the code.
  bool hasCell(int code) const { return code >= glyphs().first && code < glyphs().end; }
  // The code a byte is drawn and measured as: itself inside the range, else the default code.
  int codeOf(uint8_t byte) const { return hasCell(byte) ? byte : glyphs().defaultCode; }
  const Cell& cell(int code) const {
    return glyphs().cells[static_cast<size_t>(code - glyphs().first)];
  }
  int charWidth(uint8_t byte) const { return cell(codeOf(byte)).width; }
  // Sum of the cell widths of the text's bytes (0 for an empty text).
  int64_t stringWidth(std::string_view text) const;

  // The atlas: each cell holds its glyph once drawCell (or text using it) has drawn it.
  Canvas* atlas() const { return glyphs().atlas; }
  // Draws the code's glyph into its cell unless it is there already.
  void drawCell(int code) const;
  Canvas* scratch() const { return glyphs().scratch; }

  // Draws text at (x, y) on target in the target's colour, through its origin and viewport:
  // the line is coloured in the scratch canvas and copied masked, so only glyph pixels reach
  // the target. Black (a colour with no red, green or blue left in the target's format) is
  // drawn as 0x000040, since the black of the scratch is what the copy leaves out.
  void drawText(Canvas& target, int32_t x, int32_t y, std::string_view text);

 private:
  friend class GraphicsDevice;

  // The rasterised face. Until it is made, and for good when the face cannot be opened, a
  // font has no height and one empty cell, so text measures and draws as nothing.
  struct Glyphs {
    int height = 0;
    int first = 0;
    int end = 1;
    int defaultCode = 0;
    std::vector<Cell> cells{Cell{}};
    std::vector<bool> drawn{false};  // for each cell, whether its glyph is in the atlas
    Canvas* atlas = nullptr;
    Canvas* scratch = nullptr;
  };

  // The glyphs, rasterised at the first call.
  const Glyphs& glyphs() const {
    if (!rasterised_) rasterise();
    return glyphs_;
  }
  // Opens the face, measures every cell and lays out the atlas; false (the font left empty)
  // when that fails, with the reason in why when given.
  bool rasterise(std::string* why = nullptr) const;

  GraphicsDevice& device_;
  Request request_;
  // Made on first use: a const reader of the font may be the one that makes them.
  mutable Glyphs glyphs_;
  mutable bool rasterised_ = false;
  // The open face, kept while cells remain to be drawn.
  mutable std::unique_ptr<platform::RasterFont> raster_;
  mutable size_t cellsLeft_ = 0;
};

}  // namespace kx
