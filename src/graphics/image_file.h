// Loading image files into surfaces: BMP, JPEG and PNG are decoded and converted into the
// surface format asked for; every other type and every failure gives null.
#pragma once

#include <memory>
#include <string>

#include "platform/surface.h"

namespace kx {

// A surface of exactly the image's size in the given format; null on any failure.
std::unique_ptr<platform::Surface> loadImageSurface(const std::string& file,
                                                    const platform::PixelFormatDesc& format);

}  // namespace kx
