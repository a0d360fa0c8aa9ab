// Channel widths, positions and shifts of a pixel format.
#include "graphics/pixel_format.h"

namespace kx {

PixelFormat::PixelFormat(const platform::PixelFormatDesc& desc) : desc_(desc), depth_(desc.depth) {
  const uint32_t masks[4] = {desc.a, desc.r, desc.g, desc.b};
  const int base[4] = {24, 16, 8, 0};
  for (int i = 0; i < 4; ++i) {
    Channel& c = ch_[i];
    c.mask = masks[i];
    c.width = 0;
    c.pos = 0;
    c.shift = 0;
    if (!c.mask) continue;  // an absent channel contributes nothing either way
    c.pos = __builtin_ctz(c.mask);
    for (uint32_t m = c.mask >> c.pos; m & 1; m >>= 1) ++c.width;
    // Channels wider than 8 bits keep their top 8 bits' worth of shift at 0.
    int s = (8 - c.width) + base[i];
    c.shift = s < 0 ? 0 : (s > 31 ? 31 : s);
  }
}

}  // namespace kx
