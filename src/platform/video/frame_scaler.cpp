// Scaling frames into the output: the nearest-pixel tables, the eight-pixel blocks taken with
// one permutation where the processor has AVX2, and the rows written with their conversion.
#include "platform/video/frame_scaler.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/video/pixel_conversion.h"

namespace kx::platform {
namespace {

bool haveAvx2() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}

// Scales `blocks` blocks of 8 output pixels of a 32-bit row (see Scaler).
__attribute__((target("avx2"))) void scaleBlocksAvx2(const uint32_t* in, uint32_t* out,
                                                     size_t blocks, const int32_t* base,
                                                     const int32_t* lanes) {
  for (size_t b = 0; b < blocks; ++b) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base[b]));
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b),
                        _mm256_permutevar8x32_epi32(v, at));
  }
}

}  // namespace

void Scaler::fit(int sw, int sh, int dw, int dh) {
  if (sw == srcW && sh == srcH && dw == dstW && dh == dstH) return;
  srcW = sw, srcH = sh, dstW = dw, dstH = dh;
  columns.resize(static_cast<size_t>(std::max(dw, 0)));
  for (int x = 0; x < dw; ++x)
    columns[x] = static_cast<int>((2 * static_cast<int64_t>(x) + 1) * sw / (2 * int64_t{dw}));
  rows.resize(static_cast<size_t>(std::max(dh, 0)));
  for (int y = 0; y < dh; ++y)
    rows[y] = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * sh / (2 * int64_t{dh}));
  blockBase.clear();
  blockLanes.clear();
  if (dw < sw || sw < 8) return;
  for (int b = 0; b + 8 <= dw; b += 8) {
    const int base = std::min(columns[b], sw - 8);
    blockBase.push_back(base);
    for (int i = 0; i < 8; ++i) blockLanes.push_back(columns[b + i] - base);
  }
}

void clearOutside(const OutputBuffer& out, const PixelRect& dst) {
  const size_t left = static_cast<size_t>(dst.x) * 4;
  const size_t right = static_cast<size_t>(out.w - dst.x - dst.w) * 4;
  for (int y = 0; y < out.h; ++y) {
    if (y < dst.y || y >= dst.y + dst.h) {
      std::memset(out.row(y), 0, static_cast<size_t>(out.w) * 4);
      continue;
    }
    if (left) std::memset(out.row(y), 0, left);
    if (right) std::memset(out.row(y) + dst.x + dst.w, 0, right);
  }
}

// Writes canvas rows [top, bottom) of the frame, shown at dst (scaled by the scaler's tables
// when its size differs from the canvas's), into the output, converting the pixels; a canvas
// row shown on several output rows is converted once and copied. Gives the output rows
// written, [outTop, outBottom).
void drawRows(const Surface& frame, const PixelFormatDesc& f, const std::vector<uint32_t>& table16,
              const Scaler& sc, const OutputBuffer& out, const PixelRect& dst, int top, int bottom,
              int& outTop, int& outBottom) {
  if (!sc.scales()) {
    top = std::max(top, 0);
    bottom = std::min(bottom, sc.srcH);
    for (int y = top; y < bottom; ++y)
      convertRow(frame.row(y), out.row(dst.y + y) + dst.x, sc.srcW, nullptr, f, table16);
    outTop = dst.y + top;
    outBottom = dst.y + std::max(bottom, top);
    return;
  }
  // Output rows showing canvas rows [top, bottom): the row table ascends.
  const int r0 =
      static_cast<int>(std::lower_bound(sc.rows.begin(), sc.rows.end(), top) - sc.rows.begin());
  const int r1 =
      static_cast<int>(std::lower_bound(sc.rows.begin(), sc.rows.end(), bottom) - sc.rows.begin());
  // An enlarged row of another format is converted once at the canvas's width, then scaled.
  const bool direct = isScreenFormat(f);
  const bool enlarged = sc.dstW >= sc.srcW;
  std::vector<uint32_t> converted(direct || !enlarged ? 0 : static_cast<size_t>(sc.srcW));
  const bool blocks = !sc.blockBase.empty() && haveAvx2();
  const size_t nBlocks = sc.blockBase.size();
  const int done = static_cast<int>(nBlocks) * 8;
  for (int r = r0; r < r1; ++r) {
    uint32_t* o = out.row(dst.y + r) + dst.x;
    if (r > r0 && sc.rows[r] == sc.rows[r - 1]) {
      std::memcpy(o, out.row(dst.y + r - 1) + dst.x, static_cast<size_t>(dst.w) * 4);
      continue;
    }
    if (!direct && !enlarged) {
      convertRow(frame.row(sc.rows[r]), o, dst.w, sc.columns.data(), f, table16);
      continue;
    }
    const uint32_t* in = reinterpret_cast<const uint32_t*>(frame.row(sc.rows[r]));
    if (!direct) {
      convertRow(frame.row(sc.rows[r]), converted.data(), sc.srcW, nullptr, f, table16);
      in = converted.data();
    }
    int x = 0;
    if (blocks) {
      scaleBlocksAvx2(in, o, nBlocks, sc.blockBase.data(), sc.blockLanes.data());
      x = done;
    }
    for (; x < dst.w; ++x) o[x] = in[sc.columns[x]];
  }
  outTop = dst.y + r0;
  outBottom = dst.y + std::max(r1, r0);
}

}  // namespace kx::platform
