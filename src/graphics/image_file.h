// Image files: loading into surfaces: BMP, JPEG and PNG are decoded and converted into the
// surface format asked for; every other type and every failure gives null; saving a canvas as a BMP
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/surface.h"

namespace kx {

// A surface of exactly the image's size in the given format; null on any failure, with the
// reason in why when given.
std::unique_ptr<platform::Surface> loadImageSurface(const std::string& file,
                                                    const platform::PixelFormatDesc& format,
                                                    std::string* why = nullptr);

// The same from an image held in memory; name supplies the extension for type recognition.
std::unique_ptr<platform::Surface> imageSurfaceFrom(const uint8_t* data, size_t size,
                                                    const std::string& name,
                                                    const platform::PixelFormatDesc& format);

class Canvas;

// Writes the whole canvas (no origin or viewport) as a 24-bit bottom-up BMP file. False when the
// file cannot be opened or a write fails.
bool saveCanvasBmp(Canvas& canvas, const std::string& file);

}  // namespace kx
