// Helpers for the pixel tests: free-standing canvases (no device) and pictures of their pixels
// as rows of characters, '#' for a pixel of the colour asked about and '.' for any other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "platform/video/surface.h"

namespace kxtest {

inline std::unique_ptr<kx::Canvas> makeCanvas(
    int w, int h, const kx::platform::PixelFormatDesc& format = kx::platform::kFormat32) {
  return std::make_unique<kx::Canvas>(nullptr, kx::platform::Surface::create(w, h, format));
}

// Rows of the canvas: '#' where the stored pixel equals toNative(argb), '.' elsewhere.
inline std::vector<std::string> picture(kx::Canvas& c, uint32_t argb = 0xFFFFFF) {
  const uint32_t v = c.format().toNative(argb);
  std::vector<std::string> rows;
  for (int y = 0; y < c.height(); ++y) {
    std::string row;
    for (int x = 0; x < c.width(); ++x) row += c.surface().get(x, y) == v ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Fills a canvas from rows of characters: each character's colour comes from the table. Like
// every pixel writer outside the canvas, it then reports the change.
inline void paint(kx::Canvas& c, const std::vector<std::string>& rows, char on = '#',
                  uint32_t argb = 0xFFFFFF) {
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      if (rows[y][x] == on) c.surface().set(x, y, c.format().toNative(argb));
  c.touched(kx::Rect{0, 0, c.width(), c.height()});
}

}  // namespace kxtest
