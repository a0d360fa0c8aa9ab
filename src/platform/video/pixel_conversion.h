// Frame pixels (16, 24 or 32 bits of any channel masks) converted into screen pixels: 32 bits
// with red highest, the format every window surface and texture of the presenter takes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/surface.h"

namespace kx::platform {

// Whether frames of this format are screen pixels already (32 bits, red highest).
bool isScreenFormat(const PixelFormatDesc& f);

// One frame pixel as a screen pixel; each channel of n bits widened to 8 by repeating its high
// bits, so full intensity stays full on the screen.
uint32_t toScreen(uint32_t pixel, const PixelFormatDesc& f);

// Every 16-bit pixel of the format as a screen pixel (65536 entries), for converting 16-bit
// frames.
std::vector<uint32_t> screenTable16(const PixelFormatDesc& f);

// Converts n frame pixels, picked by the column table (or taken in order without one), into
// screen pixels; table16 is screenTable16(f) for a 16-bit format.
void convertRow(const uint8_t* in, uint32_t* out, int n, const int* columns,
                const PixelFormatDesc& f, const std::vector<uint32_t>& table16);

}  // namespace kx::platform
