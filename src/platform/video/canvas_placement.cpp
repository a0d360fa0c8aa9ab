// The placement of the canvas in the client area, by presentation.
#include "platform/video/canvas_placement.h"

#include <algorithm>
#include <cstdint>

namespace kx::platform {

CanvasPlacement placeCanvas(Presentation how, bool integerScale, int canvasW, int canvasH, int outW,
                            int outH) {
  PixelRect src{0, 0, canvasW, canvasH};
  PixelRect dst{0, 0, outW, outH};
  switch (how) {
    case Presentation::Window:
      // 1:1 from the top-left corner; a client area smaller than the canvas shows its part.
      src.w = dst.w = std::min(canvasW, outW);
      src.h = dst.h = std::min(canvasH, outH);
      break;
    case Presentation::ScaledWindow:
      break;
    case Presentation::FullScreen: {
      // Largest size with the canvas's aspect that fits, centred, black bars around it.
      int64_t wScaled = static_cast<int64_t>(outH) * canvasW / canvasH;
      if (wScaled <= outW) {
        dst.w = static_cast<int>(wScaled);
        dst.h = outH;
      } else {
        dst.w = outW;
        dst.h = static_cast<int>(static_cast<int64_t>(outW) * canvasH / canvasW);
      }
      dst.x = (outW - dst.w) / 2;
      dst.y = (outH - dst.h) / 2;
      break;
    }
  }
  if (integerScale && how != Presentation::Window) {
    const int k = std::min(outW / canvasW, outH / canvasH);
    if (k >= 1)
      dst = PixelRect{(outW - canvasW * k) / 2, (outH - canvasH * k) / 2, canvasW * k, canvasH * k};
  }
  return {src, dst};
}

}  // namespace kx::platform
