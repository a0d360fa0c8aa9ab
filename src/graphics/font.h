// Fonts: a face rasterised once, at load time, into a glyph atlas canvas of white glyphs on
// black, and text drawn by colouring the needed cells in a scratch canvas and copying that line
// masked onto the target, so text clips and moves with the target's viewport and origin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class Canvas;
class GraphicsDevice;

class Font {
 public:
  // One atlas cell: its place in the atlas and its width; every cell is height() pixels high.
  struct Cell {
    int32_t x = 0, y = 0, width = 0;
  };

  // Made by GraphicsDevice::loadFont, destroyed by the device.
  Font(GraphicsDevice& device, int height, int first, int last, int defaultCode);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  GraphicsDevice& device() const { return device_; }
  // The text metric height: the height of every cell and line of text.
  int height() const { return height_; }
  int firstCode() const { return first_; }
  int endCode() const { return end_; }  // last code + 1
  int defaultCode() const { return default_; }
  // True when the font has a cell of its own for the code.
  bool hasCell(int code) const { return code >= first_ && code < end_; }
  // The code a byte is drawn and measured as: itself inside the range, else the default code.
  int codeOf(uint8_t byte) const { return hasCell(byte) ? byte : default_; }
  const Cell& cell(int code) const { return cells_[static_cast<size_t>(code - first_)]; }
  int charWidth(uint8_t byte) const { return cell(codeOf(byte)).width; }
  // Sum of the cell widths of the text's bytes (0 for an empty text).
  int64_t stringWidth(std::string_view text) const;

  Canvas* atlas() const { return atlas_; }
  Canvas* scratch() const { return scratch_; }

  // Draws text at (x, y) on target in the target's colour, through its origin and viewport:
  // the line is coloured in the scratch canvas and copied masked, so only glyph pixels reach
  // the target. Black (a colour with no red, green or blue left in the target's format) is
  // drawn as 0x000040, since the black of the scratch is what the copy leaves out.
  void drawText(Canvas& target, int32_t x, int32_t y, std::string_view text);

 private:
  friend class GraphicsDevice;

  GraphicsDevice& device_;
  Canvas* atlas_ = nullptr;
  Canvas* scratch_ = nullptr;
  int height_;
  int first_;
  int end_;
  int default_;
  std::vector<Cell> cells_;
};

}  // namespace kx
