// CopyRect's copy: a solid rectangle of pixels from one canvas to another, or within one.
#pragma once

#include <cstdint>

namespace kx {

class Canvas;

// Copies the width x height rectangle at (srcX, srcY) of src to (destX, destY) of dest, in
// canvas pixels (no origin, viewport or image handle), clipped to both canvases: a side cut
// off either canvas cuts the same side of the other rectangle. Within one canvas, overlapping
// rectangles copy as if the whole source were read first.
void copyRect(Canvas& src, int32_t srcX, int32_t srcY, int32_t width, int32_t height, Canvas& dest,
              int32_t destX, int32_t destY);

}  // namespace kx
