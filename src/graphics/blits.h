// Tiling a frame over a canvas's viewport on a grid through a given point.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"

namespace kx {

// Tiles frame over dst's viewport so that one tile's top-left corner lands where
// dst.blit(x, y, frame, ...) would put it; masked unless solid.
void tileCanvas(Canvas& dst, Canvas& frame, int32_t x, int32_t y, bool solid);

}  // namespace kx
