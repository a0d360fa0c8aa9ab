// PNG writing over zlib: signature, IHDR, one IDAT of filter-0 rows, IEND.
#include "platform/images/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kx::platform {
namespace {

// A zero mask is tested first because __builtin_ctz has no defined result for 0; a mask of 0xF800
// gives 11.
int lowBit(uint32_t m) {
  return m ? __builtin_ctz(m) : 0;
}
// Counts the set bits, which is the channel's width when they are contiguous: 0xF800 gives 5.
int bits(uint32_t m) {
  return m ? __builtin_popcount(m >> lowBit(m)) : 0;
}

// Widens a channel of n bits to 8 by repeating its high bits (full intensity stays full).
uint8_t widen(uint32_t v, int n) {
  // A channel the format lacks has width 0 and is written as 0.
  if (n <= 0) return 0;
  if (n >= 8) return static_cast<uint8_t>(v >> (n - 8));
  uint32_t out = 0;
  int filled = 0;
  // v must fit in n bits, or the copies would overlap. With n = 5 and v = 22, two passes give 726
  // in 10 bits, and dropping the low 2 leaves 181; v = 31 gives 255.
  for (; filled < 8; filled += n) out = out << n | v;
  return static_cast<uint8_t>(out >> (filled - 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  // Marks the type's first byte: the CRC covers type and data but not the length before them.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool writePng(const std::string& path, const Surface& s, std::string& error) {
  const int w = s.width(), h = s.height();
  const PixelFormatDesc& f = s.format();
  const int shifts[3] = {lowBit(f.r), lowBit(f.g), lowBit(f.b)};
  const int widths[3] = {bits(f.r), bits(f.g), bits(f.b)};
  const uint32_t masks[3] = {f.r, f.g, f.b};

  std::vector<uint8_t> raw;
  // Each row takes one filter byte plus three bytes a pixel.
  raw.reserve(static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * 3));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < w; ++x) {
      uint32_t p = s.get(x, y);
      for (int c = 0; c < 3; ++c) raw.push_back(widen((p & masks[c]) >> shifts[c], widths[c]));
    }
  }
  // packedSize goes in as the buffer's worst-case capacity and comes back as the compressed
  // length, hence the resize below.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) !=
      Z_OK) {
    error = "cannot compress the picture";
    return false;
  }
  packed.resize(packedSize);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(w));
  put32(ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});

  // Opened only once the whole PNG is in memory, so a failed compression leaves an existing file
  // untouched.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose stands before && so that the file is closed even after a short write; it also flushes,
  // so its failure counts as a failed write.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace kx::platform
