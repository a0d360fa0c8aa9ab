// Image file decoding: the type is recognised from the leading bytes, else from the name's
// extension; only BMP, JPEG and PNG are decoded, into a 32-bit surface (r 0xFF0000, g 0xFF00,
// b 0xFF, no alpha) that keeps every colour of the decoded bitmap. Alpha is dropped. Plain BMP
// files are read directly; the rest go through FreeImage, loaded at its first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/surface.h"

namespace kx::platform {

enum class ImageKind { Unknown, Bmp, Jpeg, Png, Other };

// Recognises an image from its first bytes (at most 16 are looked at) and, when they say
// nothing, from the text after the first "." of the name's last path component (BMP; JPEG, JPG,
// JIF, JFIF; PNG; any other name FreeImage knows gives Other).
ImageKind recogniseImage(const uint8_t* data, size_t size, const std::string& name);

// The width and height an image's own header bytes claim: the BMP file and information headers,
// the PNG IHDR chunk, or the first JPEG start-of-frame segment (any coding: baseline,
// progressive, lossless...). False when the bytes hold no such header; the values are not
// checked. Reads nothing beyond size.
bool readImageSize(const uint8_t* data, size_t size, ImageKind kind, int64_t& width,
                   int64_t& height);

// Decodes an image held in memory; name supplies the extension. Null for any type other than
// BMP, JPEG and PNG, for a failed decode and for images beyond kMaxImagePixels: the size the
// header claims is checked before the image library sees the bytes, so a small file that claims
// a huge image is refused at once.
// When why is given, a failure leaves its reason there ("not an image file", "image too large
// (W x H pixels)", "the image cannot be decoded").
std::unique_ptr<Surface> decodeImage(const uint8_t* data, size_t size, const std::string& name,
                                     std::string* why = nullptr);

// The two roads of decodeImage, for comparing them. decodePlainBmp reads a BMP with the common
// 40-byte header, 24 or 32 bits a pixel and no compression, null for any other file or one cut
// short; decodeImageWithLibrary decodes through FreeImage whatever the file.
std::unique_ptr<Surface> decodePlainBmp(const uint8_t* data, size_t size);
std::unique_ptr<Surface> decodeImageWithLibrary(const uint8_t* data, size_t size,
                                                const std::string& name);

// Reads and decodes a file; null if it cannot be read or decoded, with the reason in why when
// given ("no such file", "permission denied", or one of decodeImage's).
std::unique_ptr<Surface> decodeImageFile(const std::string& path, std::string* why = nullptr);

// Images larger than this many pixels (or wider or higher than kMaxImageSide) are refused
// before their pixels are decoded.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 24;
inline constexpr int kMaxImageSide = 16384;

}  // namespace kx::platform
