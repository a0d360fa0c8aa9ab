// Loading image files into surfaces of a display's format: decoded to 32-bit pixels by the
// platform decoder, then converted channel by channel into the format asked for.
#include "graphics/image_file.h"

#include <fstream>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/pixel_format.h"
#include "platform/images/image_decoder.h"

namespace kx {

namespace {

// Brings a decoded 32-bit surface into the format asked for.
std::unique_ptr<platform::Surface> toFormat(std::unique_ptr<platform::Surface> decoded,
                                            const platform::PixelFormatDesc& format) {
  // A null from the decoder passes straight through, so callers may hand in its result unchecked.
  if (!decoded) return nullptr;
  // The surface itself is handed back here, so no pixel is copied when the formats already agree.
  if (decoded->format() == format) return decoded;
  auto out = platform::Surface::create(decoded->width(), decoded->height(), format);
  if (!out) return nullptr;
  const PixelFormat to(format);
  for (int y = 0; y < out->height(); ++y) {
    // Rows are read as packed 32-bit ARGB, so the decoder must deliver four bytes a pixel. For a
    // 5-6-5 target, 0xFF8040 becomes 0xFC08: the low bits are cut off, not rounded.
    const auto* s = reinterpret_cast<const uint32_t*>(decoded->row(y));
    for (int x = 0; x < out->width(); ++x) out->set(x, y, to.toNative(s[x]));
  }
  return out;
}

}  // namespace

std::unique_ptr<platform::Surface> loadImageSurface(const std::string& file,
                                                    const platform::PixelFormatDesc& format,
                                                    std::string* why) {
  auto decoded = platform::decodeImageFile(file, why);
  if (!decoded) return nullptr;
  // The decoder succeeded, so null from here on means that the new surface could not be made; a
  // decoding reason already in why is never overwritten.
  auto surface = toFormat(std::move(decoded), format);
  if (!surface && why) *why = "out of memory";
  return surface;
}

std::unique_ptr<platform::Surface> imageSurfaceFrom(const uint8_t* data, size_t size,
                                                    const std::string& name,
                                                    const platform::PixelFormatDesc& format) {
  return toFormat(platform::decodeImage(data, size, name), format);
}

namespace {

// Low byte first, as BMP fields require, whatever the machine's own order: put32 of 54 gives the
// bytes 36 00 00 00 in hexadecimal.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

bool saveCanvasBmp(Canvas& canvas, const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const uint32_t w = static_cast<uint32_t>(canvas.width());
  const uint32_t h = static_cast<uint32_t>(canvas.height());
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
  const uint32_t rowSize = (3 * w + 3) & ~3u;
  std::vector<uint8_t> head;
  head.reserve(54);
  head.push_back('B');
  head.push_back('M');
  put32(head, h * rowSize + 54);  // file size
  put32(head, 0);
  put32(head, 54);  // pixel data offset
  put32(head, 40);  // information header size
  put32(head, w);
  put32(head, h);                              // positive: rows bottom-up
  put16(head, 1);                              // planes
  put16(head, 24);                             // bits per pixel
  // These 24 bytes complete the 40-byte information header and, with the 14 bytes before it, the
  // 54 reserved above.
  for (int i = 0; i < 6; ++i) put32(head, 0);  // compression, sizes, resolutions, colours
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));

  // One buffer serves all rows. The loop writes just the first 3 * w bytes, so the padding stays
  // zero.
  std::vector<uint8_t> row(rowSize, 0);
  const PixelFormat& fmt = canvas.format();
  canvas.lock();
  // The last canvas row goes first to match the positive height; a failed write ends the loop but
  // still reaches the unlock.
  for (int y = canvas.height() - 1; y >= 0 && out; --y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const uint32_t argb = fmt.toARGB(canvas.surface().get(x, y));
      row[3 * x] = static_cast<uint8_t>(argb);
      row[3 * x + 1] = static_cast<uint8_t>(argb >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(argb >> 16);
    }
    out.write(reinterpret_cast<const char*>(row.data()), rowSize);
  }
  canvas.unlock();
  // Flushing before the stream is tested lets a failure of still buffered data show in the result.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace kx
