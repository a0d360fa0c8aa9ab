// Presentation over SDL2: straight into the window surface where rendering is in software, else
// through a renderer and a streaming texture, and vertical-blank pacing. The pieces it puts
// together are in files of their own: pixel_conversion (frame pixels to screen pixels),
// frame_scaler (nearest-pixel scaling), canvas_placement (where the canvas lands),
// renderer_choice (renderer or window surface) and display_list (displays and their modes).
#include "platform/video/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/system/clock.h"
#include "platform/video/canvas_placement.h"
#include "platform/video/frame_scaler.h"
#include "platform/video/pixel_conversion.h"
#include "platform/video/renderer_choice.h"
#include "platform/video/sdl_window.h"

namespace kx::platform {
namespace {

constexpr int kDefaultRefresh = 60;

// Every frame is shown through a texture of 32-bit pixels with red highest, the format every
// renderer takes as it is; frames of that format are uploaded as they stand, others converted
// row by row while uploading.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

SDL_Rect sdlRect(const PixelRect& r) {
  return SDL_Rect{r.x, r.y, r.w, r.h};
}

}  // namespace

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
  PixelRect output;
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
  PixelRect shownDst;

  // Writes the frame into the window surface: the whole output when the surface does not hold
  // the last frame at dst, else only canvas rows [changedTop, changedBottom). Returns the part
  // of the surface written.
  SDL_Rect drawIntoWindow(const Surface& frame, SDL_Surface& target, const PixelRect& src,
                          const PixelRect& dst, int changedTop, int changedBottom);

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
  if (format.depth == 16) impl->table16 = screenTable16(format);
  if (!chooseRenderer(impl->window, impl->renderer, impl->rendererName, error)) return nullptr;
  SDL_RendererInfo info;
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
  if (isScreenFormat(d.format)) {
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
  const PixelRect dst{dx, dy, dw, dh};
  if (!d.scaled || d.scaledW != ow || d.scaledH != oh) {
    if (d.scaled) SDL_DestroyTexture(d.scaled);
    d.scaled = SDL_CreateTexture(d.renderer, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, ow, oh);
    if (!d.scaled) {
      // Without the texture, the renderer scales after all.
      upload(frame, d.width, 0, d.height);
      SDL_RenderClear(d.renderer);
      const SDL_Rect to = sdlRect(dst);
      SDL_RenderCopy(d.renderer, d.texture, nullptr, &to);
      return;
    }
    SDL_SetTextureBlendMode(d.scaled, SDL_BLENDMODE_NONE);
    d.scaledW = ow;
    d.scaledH = oh;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(d.scaled, nullptr, &pixels, &pitch) != 0) return;
  const OutputBuffer out{static_cast<uint8_t*>(pixels), pitch, ow, oh};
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
  const auto [src, dst] = placeCanvas(how_, integerScale_, d.width, d.height, ow, oh);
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
    const SDL_Rect from = sdlRect(src), to = sdlRect(dst);
    SDL_RenderCopy(d.renderer, d.texture, &from, &to);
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
                                       const PixelRect& src, const PixelRect& dst, int changedTop,
                                       int changedBottom) {
  Impl& d = *this;
  // Only the rows that changed when the surface still holds the last frame at the same place.
  const bool whole = !d.shown || d.shownSurface != &target || d.shownW != target.w ||
                     d.shownH != target.h || d.shownDst != dst;
  int top = 0, bottom = src.h;
  if (!whole) {
    top = std::clamp(changedTop, 0, src.h);
    bottom = std::clamp(changedBottom, top, src.h);
    if (top == bottom) return SDL_Rect{0, 0, 0, 0};
  }
  if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) return SDL_Rect{0, 0, 0, 0};
  const OutputBuffer out{static_cast<uint8_t*>(target.pixels), target.pitch, target.w, target.h};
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
  // Whole seconds and the rest are taken apart, so that no product overflows however far the
  // clock has gone (a replayed clock may claim any time). The grid runs on before the epoch
  // too, quotients rounded down, so a clock that reads earlier than the epoch (a clock put in
  // after the display opened) waits at most one period, never until the epoch comes round.
  ClockSource& c = clock();
  constexpr int64_t kSecond = 1'000'000'000;
  const int64_t rate = refreshRate_;
  const auto floorSplit = [](int64_t value, int64_t by, int64_t& quotient, int64_t& rest) {
    quotient = value / by;
    rest = value % by;
    if (rest < 0) rest += by, --quotient;
  };
  int64_t seconds, part;
  floorSplit((c.now() - epoch_).count(), kSecond, seconds, part);
  const int64_t k = seconds * rate + part * rate / kSecond + 1;
  int64_t periods, left;
  floorSplit(k, rate, periods, left);
  const int64_t at = periods * kSecond + (left * kSecond + rate - 1) / rate;
  const int64_t latest = std::numeric_limits<int64_t>::max() - std::max<int64_t>(epoch_.count(), 0);
  c.sleepUntil(epoch_ + std::chrono::nanoseconds(std::min(at, latest)));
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
