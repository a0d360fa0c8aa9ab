// Resampling a canvas through a 2 x 2 matrix about a handle point, with nearest-pixel or
// bilinear sampling; the result grows or shrinks to hold the transformed shape.
#pragma once

#include <cstdint>
#include <functional>

#include "graphics/canvas.h"

namespace kx {

struct Matrix2 {
  float a, b, c, d;  // (x, y) maps to (a x + c y, b x + d y)
};

// Makes a new canvas of the given size (the device's createCanvas), or null.
using CanvasMaker = std::function<Canvas*(int width, int height)>;

// The transformed copy of source about (hx, hy): its handle is where the handle point landed
// and its mask colour is the source's. Null when the matrix is singular or not finite, or the
// new canvas cannot be made.
Canvas* transformCanvas(Canvas& source, const Matrix2& m, int32_t hx, int32_t hy, bool bilinear,
                        const CanvasMaker& make);

}  // namespace kx
