// Collision tests between placed image frames and rectangles: bounding boxes (handles apply,
// touching edges do not overlap) and pixel-exact tests over the frames' collision masks.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"

namespace kx {

// The box a frame covers when placed at (x, y): its handle subtracted.
Rect frameBox(const Canvas& frame, int32_t x, int32_t y);

// Strict overlap of two half-open boxes.
bool boxesOverlap(const Rect& a, const Rect& b);

// Boxes overlap and some position is set in both frames' masks (masks are made if missing).
bool framesCollide(Canvas& a, int32_t x1, int32_t y1, Canvas& b, int32_t x2, int32_t y2);

// The frame's box overlaps the rectangle and some mask bit of the frame inside it is set.
bool frameRectCollide(Canvas& frame, int32_t x, int32_t y, const Rect& rect);

// RectsOverlap: the four strict comparisons of positions and sizes, with no emptiness test (a
// rectangle of width 0 strictly inside the other still overlaps it).
bool rectsOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2,
                  int32_t w2, int32_t h2);

}  // namespace kx
