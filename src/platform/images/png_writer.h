// Writes a surface as a PNG file: 8-bit RGB, each channel widened from the surface's format the
// way the display shows it, so the file holds the picture the player saw.
#pragma once

#include <string>

#include "platform/video/surface.h"

namespace kx::platform {

// False with the cause in error.
bool writePng(const std::string& path, const Surface& surface, std::string& error);

}  // namespace kx::platform
