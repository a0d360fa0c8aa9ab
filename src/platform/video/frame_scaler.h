// Nearest-pixel scaling of frames into a 32-bit output (a window surface or a texture), with
// the pixels converted on the way; the part of presenting that needs no window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/canvas_placement.h"
#include "platform/video/surface.h"

namespace kx::platform {

// Nearest-pixel tables for showing a srcW x srcH canvas at dstW x dstH: each output pixel shows
// the canvas pixel under its centre, column (x + 1/2) * srcW / dstW, row (y + 1/2) * srcH /
// dstH, as a GPU samples a stretched texture. When the canvas is
// enlarged, any 8 neighbouring output columns come from at most 8 neighbouring canvas columns,
// so a row of 32-bit pixels is scaled 8 output pixels at a time by one load (from the block's
// base column) and one lane permutation.
struct Scaler {
  int srcW = -1, srcH = -1, dstW = -1, dstH = -1;
  std::vector<int> columns, rows;
  std::vector<int32_t> blockBase;   // per 8 output columns: the first canvas column loaded
  std::vector<int32_t> blockLanes;  // 8 per block: which loaded pixel each output column shows

  // Makes the tables for showing a sw x sh canvas at dw x dh (kept when the sizes are those
  // of the last call).
  void fit(int sw, int sh, int dw, int dh);
  bool scales() const { return srcW != dstW || srcH != dstH; }
};

// A 32-bit output of w x h pixels, pitch bytes a row.
struct OutputBuffer {
  uint8_t* pixels;
  int pitch;
  int w, h;
  uint32_t* row(int y) const {
    return reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
  }
};

// Black outside the rectangle where the canvas lands.
void clearOutside(const OutputBuffer& out, const PixelRect& dst);

// Writes canvas rows [top, bottom) of the frame, shown at dst (scaled by the scaler's tables
// when its size differs from the canvas's), into the output, converting the pixels; a canvas
// row shown on several output rows is converted once and copied. Gives the output rows
// written, [outTop, outBottom).
void drawRows(const Surface& frame, const PixelFormatDesc& f, const std::vector<uint32_t>& table16,
              const Scaler& sc, const OutputBuffer& out, const PixelRect& dst, int top, int bottom,
              int& outTop, int& outBottom);

}  // namespace kx::platform
