// Where the canvas lands in the window's client area for each presentation: 1:1 from the
// top-left corner, stretched over the whole area, or the largest size with its aspect that
// fits, centred with black bars; with integer scaling, the largest whole multiple that fits.
#pragma once

#include "platform/video/display.h"

namespace kx::platform {

// A rectangle of pixels: x <= column < x + w, y <= row < y + h.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

struct CanvasPlacement {
  PixelRect src;  // the part of the canvas shown
  PixelRect dst;  // where it is shown in the client area
};

// The placement of a canvasW x canvasH canvas (both positive) in an outW x outH client area
// (both positive).
CanvasPlacement placeCanvas(Presentation how, bool integerScale, int canvasW, int canvasH, int outW,
                            int outH);

}  // namespace kx::platform
