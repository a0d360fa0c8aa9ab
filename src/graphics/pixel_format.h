// The pixel format of a canvas, taken from its surface's description, with the conversions
// between packed ARGB colours and stored pixel values.
#pragma once

#include <cstdint>

#include "platform/video/surface.h"

namespace kx {

// The colour a program names with red, green and blue as packed 0xRRGGBB. The values are not
// masked: one above 255 spills into the next channel up (red into the alpha byte).
inline uint32_t packRGB(int32_t red, int32_t green, int32_t blue) {
  return ((static_cast<uint32_t>(red) << 8 | static_cast<uint32_t>(green)) << 8) |
         static_cast<uint32_t>(blue);
}

class PixelFormat {
 public:
  explicit PixelFormat(const platform::PixelFormatDesc& desc);

  int depth() const { return depth_; }
  int bytesPerPixel() const { return depth_ / 8; }
  const platform::PixelFormatDesc& desc() const { return desc_; }

  // ARGB to a stored value: each channel's top bits moved into its mask. No rounding.
  uint32_t toNative(uint32_t argb) const {
    uint32_t v = 0;
    for (const Channel& c : ch_) v |= ((argb >> c.shift) << c.pos) & c.mask;
    return v;
  }
  // A stored value to ARGB: each channel's bits moved to the top of its byte. Low bits are not
  // replicated (5-6-5 white reads back 0xF8FCF8) and a format without alpha gives alpha 0.
  uint32_t toARGB(uint32_t pixel) const {
    uint32_t v = 0;
    for (const Channel& c : ch_) v |= ((pixel & c.mask) >> c.pos) << c.shift;
    return v;
  }

  struct Channel {
    uint32_t mask;
    int width;  // consecutive 1 bits from the mask's lowest set bit
    int pos;    // 0 bits below them
    int shift;  // right shift of the ARGB value: (8 - width) + 24, 16, 8 or 0
  };
  // Channels in the order A, R, G, B.
  const Channel& channel(int i) const { return ch_[i]; }

 private:
  platform::PixelFormatDesc desc_;
  int depth_;
  Channel ch_[4];
};

}  // namespace kx
