// Display surfaces: allocation, raw pixel access, fills, copies with and without a colour key,
// and the one-pixel line. Rows are padded to a multiple of 4 bytes and 32-byte aligned.
#include "platform/video/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video/keyed_copy.h"

namespace kx::platform {
namespace {

constexpr size_t kMappedFrom = 256 * 1024;  // pixel blocks this large are mapped

int channelWidth(uint32_t mask) {
  if (!mask) return 0;
  int n = 0;
  mask >>= __builtin_ctz(mask);
  while (mask & 1) ++n, mask >>= 1;
  return n;
}

bool validFormat(const PixelFormatDesc& f) {
  if (f.depth != 16 && f.depth != 24 && f.depth != 32) return false;
  const uint64_t limit = (uint64_t{1} << f.depth) - 1;
  for (uint32_t m : {f.r, f.g, f.b, f.a}) {
    if (m > limit || channelWidth(m) > 8) return false;
  }
  return true;
}

bool clipTo(SurfaceRect& r, int w, int h) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, w);
  r.bottom = std::min(r.bottom, h);
  return r.left < r.right && r.top < r.bottom;
}

inline uint32_t load24(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (uint32_t{p[2]} << 16);
}
inline void store24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}

// Floor division for a positive divisor.
inline __int128 floorDiv(__int128 a, __int128 b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Stores one pixel of B bytes.
template <int B>
inline void putPixel(uint8_t* p, uint32_t native) {
  if constexpr (B == 2) {
    auto v = static_cast<uint16_t>(native);
    std::memcpy(p, &v, 2);
  } else if constexpr (B == 3) {
    store24(p, native);
  } else {
    std::memcpy(p, &native, 4);
  }
}

// Walks count steps of a line along its major axis from majorStart, the minor coordinate and
// its error term advancing as Surface::line sets them up; pixels whose minor coordinate lies
// outside [mlo, mhi) are skipped. The minor coordinate only ever moves one way, so the steps
// fall into three runs: before the clip (nothing drawn), inside it, and past it (not walked).
// minorInside says that the whole line's minor coordinates lie inside [mlo, mhi).
template <int B>
void walkLine(Surface& s, bool xMajor, int64_t major, int64_t dir, int64_t minor, int64_t e,
              int64_t de, int64_t D, int64_t count, int64_t mlo, int64_t mhi, bool minorInside,
              uint32_t native) {
  int64_t i = 0;
  while (i < count && (minor < mlo || minor >= mhi)) {
    e -= de;
    if (e < 0) {
      e += D;
      ++minor;
    } else if (e >= D) {
      e -= D;
      --minor;
    }
    major += dir;
    ++i;
  }
  if (i == count) return;
  const ptrdiff_t pitch = s.pitch();
  const ptrdiff_t majorStep = xMajor ? dir * B : dir * pitch;
  const ptrdiff_t minorStep = xMajor ? pitch : B;
  uint8_t* p =
      xMajor ? s.pixels() + minor * pitch + major * B : s.pixels() + major * pitch + minor * B;
  if (minorInside && de != 0) {
    // The minor coordinate stays inside the clip: no check on it. The error leaves [0, D) on
    // the side de pushes it to, and comes back by D.
    const int64_t back = de > 0 ? D : -D;
    const ptrdiff_t ms = de > 0 ? minorStep : -minorStep;
    for (; i < count; ++i) {
      putPixel<B>(p, native);
      p += majorStep;
      e -= de;
      if (static_cast<uint64_t>(e) >= static_cast<uint64_t>(D)) {
        e += back;
        p += ms;
      }
    }
    return;
  }
  if (de > 0) {
    for (; i < count; ++i) {
      putPixel<B>(p, native);
      p += majorStep;
      e -= de;
      if (e < 0) {
        e += D;
        if (++minor >= mhi) return;
        p += minorStep;
      }
    }
  } else if (de < 0) {
    for (; i < count; ++i) {
      putPixel<B>(p, native);
      p += majorStep;
      e -= de;
      if (e >= D) {
        e -= D;
        if (--minor < mlo) return;
        p -= minorStep;
      }
    }
  } else {
    for (; i < count; ++i, p += majorStep) putPixel<B>(p, native);
  }
}

}  // namespace

const PixelFormatDesc& formatForDepth(int depth) {
  if (depth == 16) return kFormat16;
  if (depth == 24) return kFormat24;
  return kFormat32;
}

bool operator==(const PixelFormatDesc& x, const PixelFormatDesc& y) {
  return x.depth == y.depth && x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

Surface::Surface(int w, int h, const PixelFormatDesc& format, int pitch, uint8_t* pixels)
    : width_(w),
      height_(h),
      format_(format),
      bytes_(format.depth / 8),
      pitch_(pitch),
      pixels_(pixels) {}

Surface::~Surface() {
  if (!owns_) return;
  if (mapped_)
    munmap(pixels_, mapped_);
  else
    std::free(pixels_);
}

std::unique_ptr<Surface> Surface::shareOf(Surface& owner) {
  std::unique_ptr<Surface> s(
      new Surface(owner.width_, owner.height_, owner.format_, owner.pitch_, owner.pixels_));
  s->owns_ = false;
  return s;
}

std::unique_ptr<Surface> Surface::create(int w, int h, const PixelFormatDesc& format, Pages pages) {
  if (w <= 0 || h <= 0 || !validFormat(format)) return nullptr;
  const int64_t pitch = (int64_t{w} * (format.depth / 8) + 3) & ~int64_t{3};
  const int64_t bytes = pitch * h;
  // Keep pitch arithmetic inside int and refuse sizes no display could use.
  if (pitch > (1 << 30) || bytes > (int64_t{1} << 32)) return nullptr;
  const size_t alloc = (static_cast<size_t>(bytes) + 31) & ~size_t{31};
  // Large pixel blocks come straight from the kernel, zeroed, and by default populated in one
  // call: far cheaper than a page fault for each page as it is first written. Lazy blocks are
  // not: until a page is written, reading it (a black display being shown) costs no memory.
  if (alloc >= kMappedFrom) {
    const int populate = pages == Pages::Populated ? MAP_POPULATE : 0;
    void* p =
        mmap(nullptr, alloc, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    std::unique_ptr<Surface> s(
        new Surface(w, h, format, static_cast<int>(pitch), static_cast<uint8_t*>(p)));
    s->mapped_ = alloc;
    return s;
  }
  auto* pixels = static_cast<uint8_t*>(std::aligned_alloc(32, alloc));
  if (!pixels) return nullptr;
  std::memset(pixels, 0, alloc);
  return std::unique_ptr<Surface>(new Surface(w, h, format, static_cast<int>(pitch), pixels));
}

uint8_t* Surface::lock(int& pitch) {
  ++locks_;
  pitch = pitch_;
  return pixels_;
}

void Surface::unlock() {
  if (locks_ > 0) --locks_;
}

uint32_t Surface::get(int x, int y) const {
  const uint8_t* p = row(y) + x * bytes_;
  switch (bytes_) {
    case 2:
      return p[0] | (p[1] << 8);
    case 3:
      return load24(p);
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void Surface::set(int x, int y, uint32_t native) {
  uint8_t* p = row(y) + x * bytes_;
  switch (bytes_) {
    case 2: {
      auto v = static_cast<uint16_t>(native);
      std::memcpy(p, &v, 2);
      break;
    }
    case 3:
      store24(p, native);
      break;
    default:
      std::memcpy(p, &native, 4);
      break;
  }
}

void Surface::fill(SurfaceRect r, uint32_t native) {
  if (!clipTo(r, width_, height_)) return;
  const int n = r.right - r.left;
  // A colour whose bytes are all one value (black above all) fills through memset, which runs
  // at the machine's widest stores; whole rows of the surface go in one call.
  const uint32_t low = native & 0xFF;
  const uint32_t used = bytes_ == 2 ? 0xFFFF : bytes_ == 3 ? 0xFFFFFF : 0xFFFFFFFF;
  if ((native & used) == (low * 0x01010101u & used)) {
    const size_t rowBytes = static_cast<size_t>(n) * bytes_;
    if (r.left == 0 && n == width_ && static_cast<size_t>(pitch_) == rowBytes) {
      std::memset(row(r.top), static_cast<int>(low), rowBytes * (r.bottom - r.top));
      return;
    }
    for (int y = r.top; y < r.bottom; ++y)
      std::memset(row(y) + r.left * bytes_, static_cast<int>(low), rowBytes);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* p = row(y) + r.left * bytes_;
    switch (bytes_) {
      case 2:
        std::fill_n(reinterpret_cast<uint16_t*>(p), n, static_cast<uint16_t>(native));
        break;
      case 3:
        for (int i = 0; i < n; ++i) store24(p + 3 * i, native);
        break;
      default:
        std::fill_n(reinterpret_cast<uint32_t*>(p), n, native);
        break;
    }
  }
}

void Surface::copy(const Surface& src, int sx, int sy, int w, int h, int dx, int dy) {
  if (w <= 0 || h <= 0) return;
  const size_t rowBytes = static_cast<size_t>(w) * bytes_;
  if (src.pixels_ == pixels_ && dy > sy) {
    // Overlapping downward copy on one surface: go bottom-up so no source row is overwritten
    // before it is read; memmove handles overlap within a row.
    for (int y = h - 1; y >= 0; --y)
      std::memmove(row(dy + y) + dx * bytes_, src.row(sy + y) + sx * bytes_, rowBytes);
    return;
  }
  for (int y = 0; y < h; ++y)
    std::memmove(row(dy + y) + dx * bytes_, src.row(sy + y) + sx * bytes_, rowBytes);
}

void Surface::copyKeyed(const Surface& src, int sx, int sy, int w, int h, int dx, int dy,
                        uint32_t key) {
  if (w <= 0 || h <= 0) return;
  if (src.pixels_ == pixels_) {
    // Reading and writing one surface: take the source aside first.
    auto tmp = Surface::create(w, h, format_);
    if (!tmp) return;
    tmp->copy(src, sx, sy, w, h, 0, 0);
    copyKeyed(*tmp, 0, 0, w, h, dx, dy, key);
    return;
  }
  keyedCopyKernel(bytes_)(
      {src.row(sy) + sx * bytes_, src.pitch_, row(dy) + dx * bytes_, pitch_, w, h, key});
}

bool Surface::holds(uint32_t native) const {
  for (int y = 0; y < height_; ++y) {
    const uint8_t* p = row(y);
    switch (bytes_) {
      case 2: {
        const auto* q = reinterpret_cast<const uint16_t*>(p);
        const auto key = static_cast<uint16_t>(native);
        if (std::find(q, q + width_, key) != q + width_) return true;
        break;
      }
      case 3:
        for (int x = 0; x < width_; ++x)
          if (load24(p + 3 * x) == native) return true;
        break;
      default: {
        const auto* q = reinterpret_cast<const uint32_t*>(p);
        if (std::find(q, q + width_, native) != q + width_) return true;
        break;
      }
    }
  }
  return false;
}

void Surface::line(int x1, int y1, int x2, int y2, SurfaceRect clip, uint32_t native) {
  if (!clipTo(clip, width_, height_)) return;
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  // Every pixel is chosen from the exact line, independent of the drawing direction: along the
  // major axis each step lights the pixel nearest the line, a tie going to the smaller minor
  // coordinate. Steps run from the start point up to, not including, the end point.
  const bool xMajor = adx >= ady;
  const int64_t steps = xMajor ? adx : ady;
  const int64_t major0 = xMajor ? x1 : y1;
  const int64_t minor0 = xMajor ? y1 : x1;
  const int64_t dmaj = xMajor ? dx : dy;
  const int64_t dmin = xMajor ? dy : dx;
  const int64_t dir = dmaj < 0 ? -1 : 1;
  const int64_t lo = xMajor ? clip.left : clip.top, hi = xMajor ? clip.right : clip.bottom;
  const int64_t mlo = xMajor ? clip.top : clip.left, mhi = xMajor ? clip.bottom : clip.right;
  // Only the steps whose major coordinate lies inside the clip are visited.
  int64_t first = 0, last = steps - 1;
  if (dir > 0) {
    first = std::max(first, lo - major0);
    last = std::min(last, hi - 1 - major0);
  } else {
    first = std::max(first, major0 - (hi - 1));
    last = std::min(last, major0 - lo);
  }
  if (first > last) return;
  // minor(i) = ceil(N(i) / D) with N(i) = 2 * (minor0 * steps + i * dmin) - steps and
  // D = 2 * steps, which rounds the exact minor coordinate half down. At step 0 that is minor0
  // with e = steps; a later first step (the line starts outside the clip) is worked out in 128
  // bits (coordinates near the int range times a step count near 2^32 exceed 64). After it, minor
  // and its error e = minor * D - N follow N by adding 2 * dmin a step, and since |2 * dmin| <= D
  // the minor coordinate moves by at most one.
  const int64_t D = 2 * steps;
  int64_t minor = minor0, e = steps;  // the first step's values when it is the line's own
  if (first != 0) {
    const __int128 n0 =
        2 * (static_cast<__int128>(minor0) * steps + static_cast<__int128>(first) * dmin) - steps;
    minor = static_cast<int64_t>(-floorDiv(-n0, D));
    e = static_cast<int64_t>(static_cast<__int128>(minor) * D - n0);
  }
  const int64_t de = 2 * dmin;
  const int64_t count = last - first + 1;
  const int64_t majorStart = major0 + dir * first;
  // Rounded, the minor coordinate stays between the ends' own.
  const int64_t minorEnd = minor0 + dmin;
  const bool inside = std::min(minor0, minorEnd) >= mlo && std::max(minor0, minorEnd) < mhi;
  switch (bytes_) {
    case 2:
      walkLine<2>(*this, xMajor, majorStart, dir, minor, e, de, D, count, mlo, mhi, inside, native);
      break;
    case 3:
      walkLine<3>(*this, xMajor, majorStart, dir, minor, e, de, D, count, mlo, mhi, inside, native);
      break;
    default:
      walkLine<4>(*this, xMajor, majorStart, dir, minor, e, de, D, count, mlo, mhi, inside, native);
      break;
  }
}

std::unique_ptr<Surface> Surface::duplicate() const {
  auto copy = Surface::create(width_, height_, format_);
  if (copy) copy->copyAll(*this);
  return copy;
}

void Surface::copyAll(const Surface& other) {
  if (other.width_ != width_ || other.height_ != height_ || !(other.format_ == format_)) return;
  std::memcpy(pixels_, other.pixels_, static_cast<size_t>(pitch_) * height_);
}

}  // namespace kx::platform
