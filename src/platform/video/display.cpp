// Presentation over SDL2: straight into the window surface where rendering is in software, else
// through a renderer and a streaming texture; placement of the canvas in the window, nearest-pixel
// scaling, vertical-blank pacing; and the display list with its modes.
#include "platform/video/display.h"

#include <SDL.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/pages.h"
#include "platform/video/sdl_window.h"

namespace kx::platform {
namespace {

constexpr int kDefaultRefresh = 60;

// Resolutions every display offers: with desktop full screen scaling the canvas to fit, any of
// them opens whatever the monitor's own modes are.
constexpr struct {
  int width, height;
} kClassicSizes[] = {
    {320, 240},    // quarter VGA
    {400, 300},    // the runtime's default window
    {512, 384},    //
    {640, 400},    //
    {640, 480},    // VGA
    {800, 600},    // SVGA
    {1024, 768},   // XGA
    {1152, 864},   //
    {1280, 960},   //
    {1280, 1024},  // SXGA
};

constexpr int kDepths[] = {16, 24, 32};

// Every frame is shown through a texture of 32-bit pixels with red highest, the format every
// renderer takes as it is; frames of that format are uploaded as they stand, others converted
// row by row while uploading.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

bool isTextureFormat(const PixelFormatDesc& f) {
  return f.depth == 32 && f.r == 0xFF0000 && f.g == 0xFF00 && f.b == 0xFF;
}

// Widens a channel of n bits to 8 by repeating its high bits, so full intensity stays full on
// the screen.
uint32_t widen(uint32_t v, int n) {
  if (n <= 0) return 0;
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += n) out = out << n | v;
  int total = ((8 + n - 1) / n) * n;
  return (out >> (total - 8)) & 0xFF;
}

int lowBit(uint32_t m) {
  return m ? __builtin_ctz(m) : 0;
}
int width(uint32_t m) {
  return m ? __builtin_popcount(m >> lowBit(m)) : 0;
}

uint32_t toScreen(uint32_t pixel, const PixelFormatDesc& f) {
  auto channel = [&](uint32_t mask) { return widen((pixel & mask) >> lowBit(mask), width(mask)); };
  return channel(f.r) << 16 | channel(f.g) << 8 | channel(f.b);
}

// The window surfaces we write straight into: 32-bit pixels with red highest.
bool isScreenSurface(const SDL_Surface& s) {
  return s.format && s.format->BytesPerPixel == 4 && s.format->Rmask == 0xFF0000 &&
         s.format->Gmask == 0xFF00 && s.format->Bmask == 0xFF;
}

// Converts n frame pixels, picked by the column table (or taken in order without one), into
// 32-bit screen pixels.
void convertRow(const uint8_t* in, uint32_t* out, int n, const int* columns,
                const PixelFormatDesc& f, const std::vector<uint32_t>& table16) {
  auto at = [&](int x) { return columns ? columns[x] : x; };
  if (f.depth == 16 && !columns && f.r == 0xF800 && f.g == 0x07E0 && f.b == 0x001F) {
    // 5-6-5, each channel widened by repeating its high bits: arithmetic the compiler
    // vectorises, where the table's lookups would wander over 256 KB.
    const auto* px = reinterpret_cast<const uint16_t*>(in);
    for (int x = 0; x < n; ++x) {
      const uint32_t p = px[x];
      const uint32_t r = p >> 11, g = p >> 5 & 0x3F, b = p & 0x1F;
      out[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
  } else if (f.depth == 16) {
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = in + at(x) * 2;
      out[x] = table16[p[0] | p[1] << 8];
    }
  } else if (f.depth == 24) {
    const bool plain = f.r == 0xFF0000 && f.g == 0xFF00 && f.b == 0xFF;
    if (plain && !columns) {
      // Four bytes read at a time, the fourth dropped, up to the row's last pixel.
      int x = 0;
      for (; x + 1 < n; ++x) {
        uint32_t v;
        std::memcpy(&v, in + x * 3, 4);
        out[x] = v & 0xFFFFFF;
      }
      for (; x < n; ++x) out[x] = in[x * 3] | in[x * 3 + 1] << 8 | uint32_t(in[x * 3 + 2]) << 16;
      return;
    }
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = in + at(x) * 3;
      const uint32_t v = p[0] | p[1] << 8 | uint32_t(p[2]) << 16;
      out[x] = plain ? v : toScreen(v, f);
    }
  } else if (isTextureFormat(f)) {
    const auto* px = reinterpret_cast<const uint32_t*>(in);
    if (!columns) {
      std::memcpy(out, px, static_cast<size_t>(n) * 4);
    } else {
      for (int x = 0; x < n; ++x) out[x] = px[columns[x]];
    }
  } else {
    for (int x = 0; x < n; ++x) {
      uint32_t p;
      std::memcpy(&p, in + at(x) * 4, 4);
      out[x] = toScreen(p, f);
    }
  }
}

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

  void fit(int sw, int sh, int dw, int dh) {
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
  bool scales() const { return srcW != dstW || srcH != dstH; }
};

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

// A 32-bit output of w x h pixels, pitch bytes a row.
struct Output {
  uint8_t* pixels;
  int pitch;
  int w, h;
  uint32_t* row(int y) const {
    return reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
  }
};

// Black outside the rectangle where the canvas lands.
void clearOutside(const Output& out, const SDL_Rect& dst) {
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
              const Scaler& sc, const Output& out, const SDL_Rect& dst, int top, int bottom,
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
  const bool direct = isTextureFormat(f);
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

// Whether the machine has a device a GPU driver draws through: a kernel DRM node, or NVIDIA's
// control device. Without one every GL is a software rasteriser, which is not even tried:
// loading it alone costs the process tens of megabytes.
bool haveGpuDevice() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", ec);
}

// Whether a renderer draws with the CPU: SDL's software renderer, or a GL renderer over a
// software rasteriser (Mesa's llvmpipe or softpipe where no GPU driver runs, as on a virtual X
// server), which spends several times the CPU of writing the window surface and keeps threads
// and tens of megabytes of code besides. A GL renderer's context is current once it is made.
bool drawsInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (!name) return false;
  for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, rasteriser)) return true;
  return false;
}

}  // namespace

std::vector<DisplayInfo> enumerateDisplays() {
  std::vector<DisplayInfo> out;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return out;
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    DisplayInfo info;
    const char* name = SDL_GetDisplayName(i);
    info.name = name && *name ? name : "Display " + std::to_string(i + 1);
    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(i, &desk) == 0) {
      info.desktopWidth = desk.w;
      info.desktopHeight = desk.h;
      info.refreshRate = desk.refresh_rate;
    }
    // Resolutions: the classic sizes, then the display's own modes, each once, ascending.
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : kClassicSizes) sizes.emplace_back(s.width, s.height);
    int m = SDL_GetNumDisplayModes(i);
    for (int k = 0; k < m; ++k) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(i, k, &mode) == 0 && mode.w > 0 && mode.h > 0)
        sizes.emplace_back(mode.w, mode.h);
    }
    if (info.desktopWidth > 0) sizes.emplace_back(info.desktopWidth, info.desktopHeight);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (auto [w, h] : sizes)
      for (int d : kDepths) info.modes.push_back({w, h, d});
    out.push_back(std::move(info));
  }
  return out;
}

int comfortableWindowScale(int displayIndex, int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  int scale = 1;
  const char* desktop = std::getenv("GDK_SCALE");
  float hdpi = 0;
  if (desktop && std::atoi(desktop) > 0) {
    scale = std::atoi(desktop);
  } else if (SDL_GetDisplayDPI(displayIndex, nullptr, &hdpi, nullptr) == 0 && hdpi > 0) {
    scale = static_cast<int>(std::lround(hdpi / 96.0f));
  }
  // A larger scale must fit the desktop's usable area (asked of the window system only then).
  SDL_Rect usable;
  if (scale > 1 && SDL_GetDisplayUsableBounds(displayIndex, &usable) == 0)
    while (scale > 1 && (width * scale > usable.w || height * scale > usable.h)) --scale;
  return std::max(scale, 1);
}

DeviceCaps deviceCaps(int depth) {
  return DeviceCaps{depth == 32, true, true, true};
}

struct Display::Impl {
  SDL_Window* window = nullptr;
  // Null when frames go straight into the window surface: where no renderer runs on a GPU,
  // writing the window's own pixels is one pass, where a software renderer would take two
  // (into its texture, then a copy onto the same window surface).
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  bool vsyncOn = false;  // the renderer's vsync setting at the moment
  SDL_Rect output{0, 0, 0, 0};
  std::string rendererName;
  PixelFormatDesc format{};
  std::vector<uint32_t> table16;  // 16-bit pixel -> screen pixel, for 16-bit frames
  Scaler scaler;                  // tables for the scaled rectangle last drawn
  // A software renderer (kept only where the window surface is not of 32-bit pixels) scales
  // slowly and converts again on every copy, so frames that must be scaled are scaled here
  // instead, straight into a texture of the output's size, which the renderer then only copies.
  bool software = false;
  SDL_Texture* scaled = nullptr;
  int scaledW = 0, scaledH = 0;
  // The window surface as the last present left it: it holds a whole frame shown at shownDst
  // when shown is set, so a later frame need only send the rows that changed.
  bool shown = false;
  SDL_Surface* shownSurface = nullptr;
  int shownW = 0, shownH = 0;
  SDL_Rect shownDst{0, 0, 0, 0};

  // Writes the frame into the window surface: the whole output when the surface does not hold
  // the last frame at dst, else only canvas rows [changedTop, changedBottom). Returns the part
  // of the surface written.
  SDL_Rect drawIntoWindow(const Surface& frame, SDL_Surface& target, const SDL_Rect& src,
                          const SDL_Rect& dst, int changedTop, int changedBottom);

  ~Impl() {
    if (scaled) SDL_DestroyTexture(scaled);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
  }
};

Display::Display(std::unique_ptr<Impl> impl, Presentation how, int refreshRate, bool vsync)
    : impl_(std::move(impl)),
      how_(how),
      refreshRate_(refreshRate),
      vsync_(vsync),
      epoch_(clock().now()),
      period_(std::chrono::nanoseconds(1'000'000'000LL / refreshRate)) {}

Display::~Display() = default;

std::unique_ptr<Display> Display::open(Window& window, Presentation how, int width, int height,
                                       const PixelFormatDesc& format, int displayIndex,
                                       std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->window = sdlWindow(window);
  impl->width = width;
  impl->height = height;
  impl->format = format;
  if (format.depth == 16) {
    impl->table16.resize(65536);
    for (uint32_t p = 0; p < 65536; ++p) impl->table16[p] = toScreen(p, format);
  }
  if (SDL_Renderer* old = SDL_GetRenderer(impl->window)) SDL_DestroyRenderer(old);
  // A renderer on a GPU where there is one; a renderer that turns out to draw in software (a
  // hint can force one, and GL may run on a software rasteriser) gives way to the window
  // surface, kept in the window system's own memory rather than in a texture of a renderer.
  // Once a renderer was found to draw in software, later displays do not try again.
  static bool gpu = haveGpuDevice();
  if (gpu)
    impl->renderer =
        SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (gpu && !impl->renderer)
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
  if (impl->renderer && drawsInSoftware(impl->renderer)) {
    SDL_DestroyRenderer(impl->renderer);
    impl->renderer = nullptr;
    gpu = false;
  }
  SDL_RendererInfo info;
  if (!impl->renderer) {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Surface* s = SDL_GetWindowSurface(impl->window); s && isScreenSurface(*s)) {
      impl->rendererName = "window surface";
      // New memory of the window system's: brought in at once. The first present draws every
      // pixel of it, bars included.
      if (!SDL_MUSTLOCK(s)) populatePages(s->pixels, static_cast<size_t>(s->pitch) * s->h);
    } else {
      impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
      if (!impl->renderer)
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
      if (!impl->renderer) {
        error = std::string("no renderer for the window (") + SDL_GetError() + ")";
        return nullptr;
      }
    }
  }
  bool vsync = false;
  if (impl->renderer && SDL_GetRendererInfo(impl->renderer, &info) == 0) {
    // Only an accelerated renderer's vsync follows a real vertical blank; a software
    // renderer's is an approximation, so it is paced on the clock grid instead.
    // Under a clock that is not the machine's own (virtual time, a replay) vertical blanks
    // come from that clock's grid.
    vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
            (info.flags & SDL_RENDERER_ACCELERATED) != 0 && clock().realTime();
    if (!vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0)
      SDL_RenderSetVSync(impl->renderer, 0);
    impl->rendererName = info.name ? info.name : "";
    impl->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  impl->vsyncOn = vsync;
  if (impl->renderer) {
    impl->texture = SDL_CreateTexture(impl->renderer, kTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                      width, height);
    if (!impl->texture) {
      error = std::string("no texture for the display (") + SDL_GetError() + ")";
      return nullptr;
    }
    SDL_SetTextureScaleMode(impl->texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(impl->texture, SDL_BLENDMODE_NONE);
    // Start with a black client area.
    SDL_SetRenderDrawColor(impl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl->renderer);
  }

  int refresh = 0;
  SDL_DisplayMode mode;
  int shown = SDL_GetWindowDisplayIndex(impl->window);
  if (shown < 0) shown = displayIndex;
  if (SDL_GetDesktopDisplayMode(shown, &mode) == 0) refresh = mode.refresh_rate;
  if (refresh <= 0) refresh = kDefaultRefresh;
  return std::unique_ptr<Display>(new Display(std::move(impl), how, refresh, vsync));
}

const char* Display::rendererName() const {
  return impl_->rendererName.c_str();
}

void Display::outputRect(int& x, int& y, int& w, int& h) const {
  x = impl_->output.x;
  y = impl_->output.y;
  w = impl_->output.w;
  h = impl_->output.h;
}

void Display::upload(const Surface& frame, int w, int top, int bottom) {
  Impl& d = *impl_;
  if (top >= bottom || w <= 0) return;
  SDL_Rect part{0, top, w, bottom - top};
  if (isTextureFormat(d.format)) {
    SDL_UpdateTexture(d.texture, &part, frame.row(top), frame.pitch());
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(d.texture, &part, &pixels, &pitch) != 0) return;
  for (int y = 0; y < part.h; ++y)
    convertRow(frame.row(top + y),
               reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                           static_cast<ptrdiff_t>(y) * pitch),
               w, nullptr, d.format, d.table16);
  SDL_UnlockTexture(d.texture);
}

void Display::presentScaled(const Surface& frame, int dx, int dy, int dw, int dh, int ow, int oh) {
  Impl& d = *impl_;
  const SDL_Rect dst{dx, dy, dw, dh};
  if (!d.scaled || d.scaledW != ow || d.scaledH != oh) {
    if (d.scaled) SDL_DestroyTexture(d.scaled);
    d.scaled = SDL_CreateTexture(d.renderer, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, ow, oh);
    if (!d.scaled) {
      // Without the texture, the renderer scales after all.
      upload(frame, d.width, 0, d.height);
      SDL_RenderClear(d.renderer);
      SDL_RenderCopy(d.renderer, d.texture, nullptr, &dst);
      return;
    }
    SDL_SetTextureBlendMode(d.scaled, SDL_BLENDMODE_NONE);
    d.scaledW = ow;
    d.scaledH = oh;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(d.scaled, nullptr, &pixels, &pitch) != 0) return;
  const Output out{static_cast<uint8_t*>(pixels), pitch, ow, oh};
  clearOutside(out, dst);
  d.scaler.fit(d.width, d.height, dw, dh);
  int outTop, outBottom;
  drawRows(frame, d.format, d.table16, d.scaler, out, dst, 0, d.height, outTop, outBottom);
  SDL_UnlockTexture(d.scaled);
  SDL_RenderCopy(d.renderer, d.scaled, nullptr, nullptr);
}

void Display::present(const Surface& frame, bool vwait, int changedTop, int changedBottom) {
  Impl& d = *impl_;
  SDL_Surface* target = nullptr;
  int ow = 0, oh = 0;
  if (!d.renderer) {
    // The surface is made again when the window changes size, so it is asked for every frame.
    target = SDL_GetWindowSurface(d.window);
    if (target && isScreenSurface(*target)) {
      ow = target->w;
      oh = target->h;
    } else {
      target = nullptr;
    }
  } else if (SDL_GetRendererOutputSize(d.renderer, &ow, &oh) != 0) {
    ow = oh = 0;
  }
  if (ow <= 0 || oh <= 0) {
    ow = d.width;
    oh = d.height;
  }
  SDL_Rect src{0, 0, d.width, d.height};
  SDL_Rect dst{0, 0, ow, oh};
  switch (how_) {
    case Presentation::Window:
      // 1:1 from the top-left corner; a client area smaller than the canvas shows its part.
      src.w = dst.w = std::min(d.width, ow);
      src.h = dst.h = std::min(d.height, oh);
      break;
    case Presentation::ScaledWindow:
      break;
    case Presentation::FullScreen: {
      // Largest size with the canvas's aspect that fits, centred, black bars around it.
      int64_t wScaled = static_cast<int64_t>(oh) * d.width / d.height;
      if (wScaled <= ow) {
        dst.w = static_cast<int>(wScaled);
        dst.h = oh;
      } else {
        dst.w = ow;
        dst.h = static_cast<int>(static_cast<int64_t>(ow) * d.height / d.width);
      }
      dst.x = (ow - dst.w) / 2;
      dst.y = (oh - dst.h) / 2;
      break;
    }
  }
  if (integerScale_ && how_ != Presentation::Window) {
    const int k = std::min(ow / d.width, oh / d.height);
    if (k >= 1)
      dst = SDL_Rect{(ow - d.width * k) / 2, (oh - d.height * k) / 2, d.width * k, d.height * k};
  }
  d.output = dst;

  if (!d.renderer) {
    SDL_Rect changed{0, 0, 0, 0};
    if (target) changed = d.drawIntoWindow(frame, *target, src, dst, changedTop, changedBottom);
    if (vwait) waitUntilNextBoundary();
    if (changed.w == ow && changed.h == oh)
      SDL_UpdateWindowSurface(d.window);
    else if (changed.w > 0 && changed.h > 0)
      SDL_UpdateWindowSurfaceRects(d.window, &changed, 1);
    ++presents_;
    return;
  }

  if (d.software && (dst.w != src.w || dst.h != src.h)) {
    presentScaled(frame, dst.x, dst.y, dst.w, dst.h, ow, oh);
  } else {
    // Only the part of the frame that is shown, and of it only the rows that changed when the
    // texture still holds the rest (a full-screen present always sends the whole frame).
    int top = 0, bottom = src.h;
    if (how_ != Presentation::FullScreen && filledW_ == src.w && filledH_ == src.h) {
      top = std::clamp(changedTop, 0, src.h);
      bottom = std::clamp(changedBottom, top, src.h);
    }
    upload(frame, src.w, top, bottom);
    filledW_ = src.w;
    filledH_ = src.h;
    if (dst.x != 0 || dst.y != 0 || dst.w != ow || dst.h != oh) {
      SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
      SDL_RenderClear(d.renderer);
    }
    SDL_RenderCopy(d.renderer, d.texture, &src, &dst);
  }

  if (vwait && vsync_) {
    if (!d.vsyncOn) d.vsyncOn = SDL_RenderSetVSync(d.renderer, 1) == 0;
    SDL_RenderPresent(d.renderer);
    // A renderer that claims vsync but returns early (no real vertical blank behind it, as on
    // a virtual screen) is paced on the clock instead.
    auto now = clock().now();
    if (now - lastSyncedPresent_ < period_ * 3 / 4) {
      clock().sleepUntil(lastSyncedPresent_ + period_);
      now = clock().now();
    }
    lastSyncedPresent_ = now;
  } else {
    if (vwait) waitUntilNextBoundary();
    if (d.vsyncOn && SDL_RenderSetVSync(d.renderer, 0) == 0) d.vsyncOn = false;
    SDL_RenderPresent(d.renderer);
  }
  ++presents_;
}

SDL_Rect Display::Impl::drawIntoWindow(const Surface& frame, SDL_Surface& target,
                                       const SDL_Rect& src, const SDL_Rect& dst, int changedTop,
                                       int changedBottom) {
  Impl& d = *this;
  // Only the rows that changed when the surface still holds the last frame at the same place.
  const bool whole = !d.shown || d.shownSurface != &target || d.shownW != target.w ||
                     d.shownH != target.h || !SDL_RectEquals(&d.shownDst, &dst);
  int top = 0, bottom = src.h;
  if (!whole) {
    top = std::clamp(changedTop, 0, src.h);
    bottom = std::clamp(changedBottom, top, src.h);
    if (top == bottom) return SDL_Rect{0, 0, 0, 0};
  }
  if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) return SDL_Rect{0, 0, 0, 0};
  const Output out{static_cast<uint8_t*>(target.pixels), target.pitch, target.w, target.h};
  if (whole) clearOutside(out, dst);
  d.scaler.fit(src.w, src.h, dst.w, dst.h);
  int outTop = 0, outBottom = 0;
  drawRows(frame, d.format, d.table16, d.scaler, out, dst, top, bottom, outTop, outBottom);
  if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
  d.shown = true;
  d.shownSurface = &target;
  d.shownW = target.w;
  d.shownH = target.h;
  d.shownDst = dst;
  if (whole) return SDL_Rect{0, 0, target.w, target.h};
  return SDL_Rect{dst.x, outTop, dst.w, outBottom - outTop};
}

void Display::setPresentation(Presentation how) {
  how_ = how;
  filledW_ = filledH_ = 0;
  impl_->shown = false;
}

bool Display::readOutput(std::vector<uint32_t>& argb, int& width, int& height) const {
  if (!impl_->renderer) {
    SDL_Surface* s = SDL_GetWindowSurface(impl_->window);
    if (!s || !isScreenSurface(*s)) return false;
    width = s->w;
    height = s->h;
    argb.resize(static_cast<size_t>(width) * height);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                          static_cast<ptrdiff_t>(y) * s->pitch);
      for (int x = 0; x < width; ++x)
        argb[static_cast<size_t>(y) * width + x] = row[x] | 0xFF000000u;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return true;
  }
  if (SDL_GetRendererOutputSize(impl_->renderer, &width, &height) != 0) return false;
  argb.assign(static_cast<size_t>(width) * height, 0);
  return SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                              width * 4) == 0;
}

void Display::waitUntilNextBoundary() {
  // Boundary k lies at the first nanosecond at or after k / refreshRate seconds, so that the
  // grid keeps the nominal rate exactly (60 boundaries a second at 60 Hz).
  ClockSource& c = clock();
  constexpr int64_t kSecond = 1'000'000'000;
  const int64_t k = (c.now() - epoch_).count() * refreshRate_ / kSecond + 1;
  const int64_t at = (k * kSecond + refreshRate_ - 1) / refreshRate_;
  c.sleepUntil(epoch_ + std::chrono::nanoseconds(at));
}

void Display::waitVerticalBlank() {
  waitUntilNextBoundary();
}

double Display::refreshPhase() const {
  auto since = clock().now() - epoch_;
  auto into = since % period_;
  return static_cast<double>(into.count()) / static_cast<double>(period_.count());
}

}  // namespace kx::platform
