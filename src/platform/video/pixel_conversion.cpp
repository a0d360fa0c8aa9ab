// Converting frame pixels into screen pixels, row by row, with the fast paths for the formats
// frames usually have.
#include "platform/video/pixel_conversion.h"

#include <cstring>

namespace kx::platform {
namespace {

// Widens a channel of n bits to 8 by repeating its high bits, so full intensity stays full on
// the screen.
uint32_t widen(uint32_t v, int n) {
  if (n <= 0) return 0;
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += n) out = out << n | v;
  int total = ((8 + n - 1) / n) * n;
  return (out >> (total - 8)) & 0xFF;
}

int lowBit(uint32_t m) {
  return m ? __builtin_ctz(m) : 0;
}
int width(uint32_t m) {
  return m ? __builtin_popcount(m >> lowBit(m)) : 0;
}

}  // namespace

uint32_t toScreen(uint32_t pixel, const PixelFormatDesc& f) {
  auto channel = [&](uint32_t mask) { return widen((pixel & mask) >> lowBit(mask), width(mask)); };
  return channel(f.r) << 16 | channel(f.g) << 8 | channel(f.b);
}

bool isScreenFormat(const PixelFormatDesc& f) {
  return f.depth == 32 && f.r == 0xFF0000 && f.g == 0xFF00 && f.b == 0xFF;
}

std::vector<uint32_t> screenTable16(const PixelFormatDesc& f) {
  std::vector<uint32_t> table(65536);
  for (uint32_t p = 0; p < 65536; ++p) table[p] = toScreen(p, f);
  return table;
}

void convertRow(const uint8_t* in, uint32_t* out, int n, const int* columns,
                const PixelFormatDesc& f, const std::vector<uint32_t>& table16) {
  auto at = [&](int x) { return columns ? columns[x] : x; };
  if (f.depth == 16 && !columns && f.r == 0xF800 && f.g == 0x07E0 && f.b == 0x001F) {
    // 5-6-5, each channel widened by repeating its high bits: arithmetic the compiler
    // vectorises, where the table's lookups would wander over 256 KB.
    const auto* px = reinterpret_cast<const uint16_t*>(in);
    for (int x = 0; x < n; ++x) {
      const uint32_t p = px[x];
      const uint32_t r = p >> 11, g = p >> 5 & 0x3F, b = p & 0x1F;
      out[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
  } else if (f.depth == 16) {
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = in + at(x) * 2;
      out[x] = table16[p[0] | p[1] << 8];
    }
  } else if (f.depth == 24) {
    const bool plain = f.r == 0xFF0000 && f.g == 0xFF00 && f.b == 0xFF;
    if (plain && !columns) {
      // Four bytes read at a time, the fourth dropped, up to the row's last pixel.
      int x = 0;
      for (; x + 1 < n; ++x) {
        uint32_t v;
        std::memcpy(&v, in + x * 3, 4);
        out[x] = v & 0xFFFFFF;
      }
      for (; x < n; ++x) out[x] = in[x * 3] | in[x * 3 + 1] << 8 | uint32_t(in[x * 3 + 2]) << 16;
      return;
    }
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = in + at(x) * 3;
      const uint32_t v = p[0] | p[1] << 8 | uint32_t(p[2]) << 16;
      out[x] = plain ? v : toScreen(v, f);
    }
  } else if (isScreenFormat(f)) {
    const auto* px = reinterpret_cast<const uint32_t*>(in);
    if (!columns) {
      std::memcpy(out, px, static_cast<size_t>(n) * 4);
    } else {
      for (int x = 0; x < n; ++x) out[x] = px[columns[x]];
    }
  } else {
    for (int x = 0; x < n; ++x) {
      uint32_t p;
      std::memcpy(&p, in + at(x) * 4, 4);
      out[x] = toScreen(p, f);
    }
  }
}

}  // namespace kx::platform
