// Image decoding over FreeImage, and our own conversion of the decoded bitmap (1, 4, 8, 16, 24
// or 32 bits, palettes and masks) into 32-bit pixels. FreeImage stores rows bottom-up with
// blue, green, red byte order on this platform. The library (and the many it pulls in) is
// loaded on first use, so a program that decodes no image does not pay for it at start.
#include "platform/images/image_decoder.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/system/failure_reason.h"
#include "platform/system/shared_library.h"

namespace kx::platform {
namespace {

void quietMessages(FREE_IMAGE_FORMAT, const char*) {}

// The library's functions that the decoder calls, found by name when it is loaded.
// clang-format off
#define KX_FREEIMAGE_FUNCTIONS(X)  \
  X(Initialise)             \
  X(SetOutputMessage)       \
  X(GetFIFFromFilename)     \
  X(Unload)                 \
  X(OpenMemory)             \
  X(CloseMemory)            \
  X(GetBPP)                 \
  X(GetPalette)             \
  X(GetColorsUsed)          \
  X(GetRedMask)             \
  X(GetGreenMask)           \
  X(GetBlueMask)            \
  X(GetScanLine)            \
  X(GetFileTypeFromMemory)  \
  X(LoadFromMemory)         \
  X(GetWidth)               \
  X(GetHeight)              \
  X(HasPixels)              \
  X(GetImageType)           \
  X(ConvertToType)
// clang-format on

struct FreeImageApi {
#define KX_FREEIMAGE_POINTER(name) decltype(&::FreeImage_##name) name = nullptr;
  KX_FREEIMAGE_FUNCTIONS(KX_FREEIMAGE_POINTER)
#undef KX_FREEIMAGE_POINTER
};

FreeImageApi gFreeImage;

// Loads the library on first call; false (said once on standard error) when it cannot be had,
// and then no image decodes.
bool initFreeImage() {
  static const bool ready = [] {
    SharedLibraries libs("the image library");
    void* lib = libs.open("libfreeimage.so.3");
    if (!lib) return false;
#define KX_FREEIMAGE_LOOKUP(name) libs.find(lib, "FreeImage_" #name, gFreeImage.name);
    KX_FREEIMAGE_FUNCTIONS(KX_FREEIMAGE_LOOKUP)
#undef KX_FREEIMAGE_LOOKUP
    if (!libs.keep()) return false;
    gFreeImage.Initialise(FALSE);
    gFreeImage.SetOutputMessage(quietMessages);
    return true;
  }();
  return ready;
}

ImageKind kindOf(FREE_IMAGE_FORMAT fif) {
  switch (fif) {
    case FIF_UNKNOWN:
      return ImageKind::Unknown;
    case FIF_BMP:
      return ImageKind::Bmp;
    case FIF_JPEG:
      return ImageKind::Jpeg;
    case FIF_PNG:
      return ImageKind::Png;
    default:
      return ImageKind::Other;
  }
}

FREE_IMAGE_FORMAT fifOf(ImageKind kind) {
  switch (kind) {
    case ImageKind::Bmp:
      return FIF_BMP;
    case ImageKind::Jpeg:
      return FIF_JPEG;
    case ImageKind::Png:
      return FIF_PNG;
    default:
      return FIF_UNKNOWN;
  }
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

ImageKind kindByName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.find('.');
  if (dot == std::string::npos) return ImageKind::Unknown;
  const std::string ext = upper(base.substr(dot + 1));
  if (ext == "BMP") return ImageKind::Bmp;
  if (ext == "JPEG" || ext == "JPG" || ext == "JIF" || ext == "JFIF") return ImageKind::Jpeg;
  if (ext == "PNG") return ImageKind::Png;
  // Any other extension FreeImage knows names a type that is not decoded.
  const std::string probe = "x." + ext;
  return gFreeImage.GetFIFFromFilename(probe.c_str()) != FIF_UNKNOWN ? ImageKind::Other
                                                                     : ImageKind::Unknown;
}

struct Bitmap {
  FIBITMAP* dib = nullptr;
  explicit Bitmap(FIBITMAP* d) : dib(d) {}
  ~Bitmap() {
    if (dib) gFreeImage.Unload(dib);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

struct Memory {
  FIMEMORY* mem;
  Memory(const uint8_t* data, size_t size)
      : mem(gFreeImage.OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) {}
  ~Memory() {
    if (mem) gFreeImage.CloseMemory(mem);
  }
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
};

inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r << 16) | (g << 8) | b;
}

// Position and width of a channel mask.
struct MaskBits {
  int pos = 0;
  int width = 0;
  explicit MaskBits(uint32_t m) {
    if (!m) return;
    pos = __builtin_ctz(m);
    for (m >>= pos; m & 1; m >>= 1) ++width;
  }
  // The channel's bits moved to the top of a byte (low bits not replicated).
  uint32_t expand(uint32_t v) const {
    if (!width) return 0;
    uint32_t c = (v >> pos) & ((1u << width) - 1);
    return width >= 8 ? c >> (width - 8) : c << (8 - width);
  }
};

// Converts one FIT_BITMAP into dst (same size). Returns false for a depth it cannot read.
bool convert(FIBITMAP* dib, Surface& dst) {
  const int w = dst.width(), h = dst.height();
  const unsigned bpp = gFreeImage.GetBPP(dib);
  const RGBQUAD* pal = gFreeImage.GetPalette(dib);
  const unsigned palSize = pal ? gFreeImage.GetColorsUsed(dib) : 0;
  auto palette = [&](unsigned i) -> uint32_t {
    if (i >= palSize) return 0;
    return rgb(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
  };
  const MaskBits mr(gFreeImage.GetRedMask(dib)), mg(gFreeImage.GetGreenMask(dib)),
      mb(gFreeImage.GetBlueMask(dib));
  for (int y = 0; y < h; ++y) {
    const BYTE* s = gFreeImage.GetScanLine(dib, h - 1 - y);
    auto* d = reinterpret_cast<uint32_t*>(dst.row(y));
    switch (bpp) {
      case 1:
        for (int x = 0; x < w; ++x) d[x] = palette((s[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      case 4:
        for (int x = 0; x < w; ++x) d[x] = palette((s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
        break;
      case 8:
        for (int x = 0; x < w; ++x) d[x] = palette(s[x]);
        break;
      case 16:
        for (int x = 0; x < w; ++x) {
          const uint32_t v = s[2 * x] | (s[2 * x + 1] << 8);
          d[x] = rgb(mr.expand(v), mg.expand(v), mb.expand(v));
        }
        break;
      case 24:
        for (int x = 0; x < w; ++x, s += 3)
          d[x] = rgb(s[FI_RGBA_RED], s[FI_RGBA_GREEN], s[FI_RGBA_BLUE]);
        break;
      case 32:
        for (int x = 0; x < w; ++x, s += 4)
          d[x] = rgb(s[FI_RGBA_RED], s[FI_RGBA_GREEN], s[FI_RGBA_BLUE]);
        break;
      default:
        return false;
    }
  }
  return true;
}

uint32_t bigEndian16(const uint8_t* p) {
  return uint32_t{p[0]} << 8 | p[1];
}
uint32_t bigEndian32(const uint8_t* p) {
  return bigEndian16(p) << 16 | bigEndian16(p + 2);
}
int32_t littleEndian32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

bool bmpSize(const uint8_t* d, size_t size, int64_t& width, int64_t& height) {
  // File header (14 bytes), then the information header, which starts with its own size.
  if (size < 18 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t infoSize = static_cast<uint32_t>(littleEndian32(d + 14));
  if (infoSize == 12) {  // the old core header: 16-bit width and height
    if (size < 22) return false;
    width = d[18] | d[19] << 8;
    height = d[20] | d[21] << 8;
    return true;
  }
  if (infoSize < 16 || size < 26) return false;
  width = littleEndian32(d + 18);
  height = littleEndian32(d + 22);
  if (height < 0) height = -height;  // rows stored top-down
  return true;
}

bool pngSize(const uint8_t* d, size_t size, int64_t& width, int64_t& height) {
  // Signature (8 bytes), then the IHDR chunk: length, type, width, height (big-endian).
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
    return false;
  width = bigEndian32(d + 16);
  height = bigEndian32(d + 20);
  return true;
}

bool withinLimits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

bool isStartOfFrame(uint8_t marker) {
  // C0..CF are frame starts except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
  // conditioning).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool jpegSize(const uint8_t* d, size_t size, int64_t& width, int64_t& height) {
  if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= size) {
    if (d[at] != 0xFF) return false;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // image end or scan before any frame
    const size_t length = bigEndian16(d + at + 2);
    if (length < 2) return false;
    if (isStartOfFrame(marker)) {
      // Length, sample precision, then height and width.
      if (length < 7 || at + 9 > size) return false;
      height = bigEndian16(d + at + 5);
      width = bigEndian16(d + at + 7);
      return true;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool readImageSize(const uint8_t* data, size_t size, ImageKind kind, int64_t& width,
                   int64_t& height) {
  if (!data) return false;
  switch (kind) {
    case ImageKind::Bmp:
      return bmpSize(data, size, width, height);
    case ImageKind::Png:
      return pngSize(data, size, width, height);
    case ImageKind::Jpeg:
      return jpegSize(data, size, width, height);
    default:
      return false;
  }
}

// The signature and information header size of a BMP file.
bool hasBmpHeader(const uint8_t* d, size_t size) {
  if (size < 18 || d[0] != 'B' || d[1] != 'M') return false;
  switch (littleEndian32(d + 14)) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

ImageKind recogniseImage(const uint8_t* data, size_t size, const std::string& name) {
  // BMP headers are recognised here, so reading a BMP need not load the image library.
  if (data && hasBmpHeader(data, size)) return ImageKind::Bmp;
  if (!initFreeImage()) return ImageKind::Unknown;
  // The leading bytes, zero-padded to 16, so that every signature test reads defined memory.
  uint8_t lead[16] = {};
  std::memcpy(lead, data, std::min(size, sizeof lead));
  ImageKind kind = ImageKind::Unknown;
  if (size > 0) {
    Memory m(lead, sizeof lead);
    if (m.mem) kind = kindOf(gFreeImage.GetFileTypeFromMemory(m.mem, sizeof lead));
  }
  return kind != ImageKind::Unknown ? kind : kindByName(name);
}

std::unique_ptr<Surface> decodePlainBmp(const uint8_t* d, size_t size) {
  if (!d || size < 54 || d[0] != 'B' || d[1] != 'M') return nullptr;
  const uint32_t offset = static_cast<uint32_t>(littleEndian32(d + 10));
  const uint32_t infoSize = static_cast<uint32_t>(littleEndian32(d + 14));
  const int64_t w = littleEndian32(d + 18);
  const int64_t storedH = littleEndian32(d + 22);
  const uint32_t planes = d[26] | d[27] << 8;
  const uint32_t bpp = d[28] | d[29] << 8;
  const uint32_t compression = static_cast<uint32_t>(littleEndian32(d + 30));
  if (infoSize != 40 || planes != 1 || (bpp != 24 && bpp != 32) || compression != 0) return nullptr;
  const int64_t h = storedH < 0 ? -storedH : storedH;
  if (w <= 0 || h <= 0 || !withinLimits(w, h)) return nullptr;
  const int64_t stride = (w * bpp + 31) / 32 * 4;
  if (offset < 14 + infoSize || offset > size ||
      static_cast<int64_t>((size - offset) / static_cast<size_t>(stride)) < h)
    return nullptr;
  auto surface = Surface::create(static_cast<int>(w), static_cast<int>(h), kFormat32);
  if (!surface) return nullptr;
  const size_t step = bpp / 8;
  for (int64_t y = 0; y < h; ++y) {
    // Rows are stored bottom-up unless the height is negative.
    const int64_t stored = storedH < 0 ? y : h - 1 - y;
    const uint8_t* s = d + offset + stored * stride;
    auto* out = reinterpret_cast<uint32_t*>(surface->row(static_cast<int>(y)));
    for (int64_t x = 0; x < w; ++x, s += step) out[x] = rgb(s[2], s[1], s[0]);
  }
  return surface;
}

namespace {

// The kind of an image that may be decoded: one of the decoded types whose header claims a size
// within the limits. Absurd sizes are refused from the header bytes before the image library
// sees the file: its own header-only load decodes a whole progressive JPEG to learn its size.
ImageKind admittedKind(const uint8_t* data, size_t size, const std::string& name) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return ImageKind::Unknown;
  const ImageKind kind = recogniseImage(data, size, name);
  if (fifOf(kind) == FIF_UNKNOWN) return ImageKind::Unknown;
  int64_t claimedW = 0, claimedH = 0;
  if (!readImageSize(data, size, kind, claimedW, claimedH) || !withinLimits(claimedW, claimedH))
    return ImageKind::Unknown;
  return kind;
}

// Why an image did not decode: not one of the decoded types, a size beyond the limits (the
// header's claim), or bytes the decoder refused.
std::string decodeFailure(const uint8_t* data, size_t size) {
  if (!data || size == 0) return "an empty file";
  // The bytes decide: a text file named like an image is not one.
  const ImageKind kind = size > 0x7FFFFFFF ? ImageKind::Unknown : recogniseImage(data, size, "");
  if (kind == ImageKind::Unknown) return "not an image file";
  if (fifOf(kind) == FIF_UNKNOWN) return "not a BMP, JPEG or PNG image";
  int64_t w = 0, h = 0;
  if (readImageSize(data, size, kind, w, h) && !withinLimits(w, h))
    return "image too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
  return "the image cannot be decoded";
}

// Decodes an admitted image through FreeImage.
std::unique_ptr<Surface> decodeThroughLibrary(const uint8_t* data, size_t size, ImageKind kind) {
  if (!initFreeImage()) return nullptr;
  Memory m(data, size);
  if (!m.mem) return nullptr;
  Bitmap bmp(gFreeImage.LoadFromMemory(fifOf(kind), m.mem, 0));
  if (!bmp.dib || !gFreeImage.HasPixels(bmp.dib)) return nullptr;
  if (gFreeImage.GetImageType(bmp.dib) != FIT_BITMAP) {
    // 16-bit-per-channel and grey images: brought to standard 8-bit channels first.
    FIBITMAP* std = gFreeImage.ConvertToType(bmp.dib, FIT_BITMAP, TRUE);
    if (!std) return nullptr;
    gFreeImage.Unload(bmp.dib);
    bmp.dib = std;
  }
  const int64_t w = gFreeImage.GetWidth(bmp.dib), h = gFreeImage.GetHeight(bmp.dib);
  if (!withinLimits(w, h)) return nullptr;
  auto surface = Surface::create(static_cast<int>(w), static_cast<int>(h), kFormat32);
  if (!surface || !convert(bmp.dib, *surface)) return nullptr;
  return surface;
}

}  // namespace

std::unique_ptr<Surface> decodeImageWithLibrary(const uint8_t* data, size_t size,
                                                const std::string& name) {
  const ImageKind kind = admittedKind(data, size, name);
  return kind == ImageKind::Unknown ? nullptr : decodeThroughLibrary(data, size, kind);
}

std::unique_ptr<Surface> decodeImage(const uint8_t* data, size_t size, const std::string& name,
                                     std::string* why) {
  const ImageKind kind = admittedKind(data, size, name);
  std::unique_ptr<Surface> surface;
  // A plain BMP is read here, without loading the image library.
  if (kind == ImageKind::Bmp) surface = decodePlainBmp(data, size);
  if (!surface && kind != ImageKind::Unknown) surface = decodeThroughLibrary(data, size, kind);
  if (!surface && why) *why = decodeFailure(data, size);
  return surface;
}

std::unique_ptr<Surface> decodeImageFile(const std::string& path, std::string* why) {
  std::vector<uint8_t> bytes;
  // Beyond 2 GiB nothing decodes.
  if (!readRegularFile(path, bytes, 0x7FFFFFFF)) {  // a FIFO or device is refused at once
    if (why) *why = regularFileFailure(errno);
    return nullptr;
  }
  return decodeImage(bytes.data(), bytes.size(), path, why);
}

}  // namespace kx::platform
