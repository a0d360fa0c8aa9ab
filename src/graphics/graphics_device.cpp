// The GraphicsDevice: front and back canvases over the display's surfaces, the set of canvases
// made on it, and the presentation of frames through the platform presenter.
#include "graphics/graphics_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/image_file.h"
#include "platform/video/display.h"
#include "runtime/low_arena.h"

namespace kx {

GraphicsDevice::GraphicsDevice(const DisplayRequest& req, const platform::PixelFormatDesc& format,
                               std::unique_ptr<platform::Display> display)
    : request_(req), format_(format), display_(std::move(display)) {}

std::unique_ptr<GraphicsDevice> GraphicsDevice::open(platform::Window& window,
                                                     const DisplayRequest& req,
                                                     std::string& error) {
  if (req.width <= 0 || req.height <= 0) {
    error = "the display size must be positive";
    return nullptr;
  }
  if (!req.windowed && req.depth != 16 && req.depth != 24 && req.depth != 32) {
    error = "unsupported depth " + std::to_string(req.depth);
    return nullptr;
  }
  const platform::PixelFormatDesc& format =
      req.windowed ? platform::kFormat32 : platform::formatForDepth(req.depth);
  // The surfaces first: a size that cannot be had fails before the window is touched further.
  // Their pages come in as the program draws: a display only shown black, or replaced at once
  // (the default one by the program's Graphics), never pays for them.
  using Pages = platform::Surface::Pages;
  auto frontSurface = platform::Surface::create(req.width, req.height, format, Pages::Lazy);
  if (!frontSurface) {
    error = "cannot make a " + std::to_string(req.width) + " x " + std::to_string(req.height) +
            " surface";
    return nullptr;
  }
  auto backSurface = req.windowed
                         ? platform::Surface::shareOf(*frontSurface)
                         : platform::Surface::create(req.width, req.height, format, Pages::Lazy);
  if (!backSurface) {
    error = "cannot make the back buffer";
    return nullptr;
  }
  platform::Presentation how = !req.windowed ? platform::Presentation::FullScreen
                               : req.scaled  ? platform::Presentation::ScaledWindow
                                             : platform::Presentation::Window;
  auto display =
      platform::Display::open(window, how, req.width, req.height, format, req.driver, error);
  if (!display) return nullptr;

  std::unique_ptr<GraphicsDevice> device(new GraphicsDevice(req, format, std::move(display)));
  device->front_ = lowNew<Canvas>(device.get(), std::move(frontSurface));
  device->back_ = lowNew<Canvas>(device.get(), std::move(backSurface));
  device->back_->clsNew();
  device->front_->clsNew();
  device->defaultFont_ = device->makeDefaultFont();
  device->front_->setFont(device->defaultFont_);
  device->back_->setFont(device->defaultFont_);
  device->showFront();
  return device;
}

GraphicsDevice::~GraphicsDevice() {
  // Fonts first, then every canvas made on the device, the added font files, then the buffers.
  // In a window the back canvas only borrows the front's pixels, so it goes first.
  freeFonts();
  for (Canvas* c : canvases_.objects()) lowDelete(c);
  canvases_.clear();
  removeFontFiles();
  lowDelete(back_);
  lowDelete(front_);
}

Canvas* GraphicsDevice::createCanvas(int width, int height) {
  auto surface = platform::Surface::create(width, height, format_);
  if (!surface) return nullptr;
  Canvas* c = lowNew<Canvas>(this, std::move(surface));
  canvases_.add(c);
  c->clsNew();
  return c;
}

int GraphicsDevice::frontWidth() const {
  return front_->width();
}

Canvas* GraphicsDevice::loadCanvas(const std::string& file, std::string* why) {
  auto surface = loadImageSurface(file, format_, why);
  if (!surface) return nullptr;
  Canvas* c = lowNew<Canvas>(this, std::move(surface));
  canvases_.add(c);
  return c;
}

void GraphicsDevice::freeCanvas(Canvas* canvas) {
  if (canvases_.remove(canvas)) lowDelete(canvas);
}

bool GraphicsDevice::isCanvas(const Canvas* canvas) const {
  if (!canvas) return false;
  if (canvas == front_ || canvas == back_) return true;
  return canvases_.contains(canvas);
}

Canvas* GraphicsDevice::findCanvas(int32_t handle) const {
  if (handle != 0 && (handle == handleOf(front_) || handle == handleOf(back_)))
    return fromHandle<Canvas>(handle);
  return canvases_.find(handle);
}

void GraphicsDevice::showFront() {
  presentedCount_ = front_->changeCount();
  if (!request_.windowed) {
    // The front buffer is on the screen as it stands now.
    int top, bottom;
    front_->takeDrawnRows(top, bottom);
    lastChangeKnown_ = false;
  }
  display_->present(front_->surface(), false);
}

void GraphicsDevice::rowsToPresent(int& top, int& bottom) {
  // The back buffer's pixels were last presented two frames ago (or they are new: then the
  // change is not known) and were drawn on since in the rows noted on them; the frame on the
  // screen differs from that one only in the rows the last present changed. Outside these rows
  // the back buffer equals the screen.
  const int h = back_->height();
  int candTop = 0, candBottom = h;
  int drawnTop, drawnBottom, frontTop, frontBottom;
  back_->takeDrawnRows(drawnTop, drawnBottom);
  front_->drawnRows(frontTop, frontBottom);
  if (lastChangeKnown_) {
    candTop = lastChangedTop_, candBottom = lastChangedBottom_;
    for (auto [t, b] : {std::pair{drawnTop, drawnBottom}, std::pair{frontTop, frontBottom}}) {
      if (t == b) continue;
      if (candTop == candBottom) {
        candTop = t, candBottom = b;
      } else {
        candTop = std::min(candTop, t), candBottom = std::max(candBottom, b);
      }
    }
  }
  // Inside them, a row equal to the front buffer's is equal to the screen's unless the front
  // buffer was drawn on there since it was shown; equal rows at either end are left out.
  const platform::Surface& b = back_->surface();
  const platform::Surface& f = front_->surface();
  const size_t rowBytes = static_cast<size_t>(b.width()) * b.bytesPerPixel();
  auto differs = [&](int y) {
    return (y >= frontTop && y < frontBottom) || std::memcmp(b.row(y), f.row(y), rowBytes) != 0;
  };
  while (candTop < candBottom && !differs(candTop)) ++candTop;
  while (candBottom > candTop && !differs(candBottom - 1)) --candBottom;
  top = candTop;
  bottom = candBottom;
  lastChangeKnown_ = true;
  lastChangedTop_ = top;
  lastChangedBottom_ = bottom;
}

void GraphicsDevice::exchangeBuffers() {
  front_->exchangePixels(*back_);
}

void GraphicsDevice::flip(bool vwait) {
  if (request_.windowed) {
    front_->setChangeCount(back_->changeCount());
    // The two canvases share their pixels: only rows drawn on through either are uploaded.
    int top, bottom, backTop, backBottom;
    front_->takeDrawnRows(top, bottom);
    back_->takeDrawnRows(backTop, backBottom);
    if (top == bottom) {
      top = backTop, bottom = backBottom;
    } else if (backTop != backBottom) {
      top = std::min(top, backTop), bottom = std::max(bottom, backBottom);
    }
    if (front_->changeCount() != presentedCount_) {
      presentedCount_ = front_->changeCount();
      display_->present(front_->surface(), vwait, top, bottom);
    } else if (vwait) {
      display_->waitVerticalBlank();
    }
    return;
  }
  // Full screen: the back buffer becomes the picture shown, and the buffers exchange their
  // pixels so that the back buffer then holds the frame shown before.
  int top, bottom;
  rowsToPresent(top, bottom);
  display_->present(back_->surface(), vwait, top, bottom);
  exchangeBuffers();
  presentedCount_ = front_->changeCount();
}

void GraphicsDevice::waitVerticalBlank() {
  display_->waitVerticalBlank();
}

int GraphicsDevice::scanLine() const {
  return static_cast<int>(display_->refreshPhase() * front_->height());
}

int64_t GraphicsDevice::totalVideoMemory() const {
  return 0;
}
int64_t GraphicsDevice::availableVideoMemory() const {
  return 0;
}

int GraphicsDevice::refreshRate() const {
  return display_->refreshRate();
}

void GraphicsDevice::repaintIfChanged() {
  if (front_->changeCount() != presentedCount_) showFront();
}

void GraphicsDevice::paintWindow() {
  showFront();
}

void GraphicsDevice::backupSurfaces() {
  front_->backup();
  if (!request_.windowed) back_->backup();
  for (Canvas* c : canvases_.objects()) c->backup();
}

void GraphicsDevice::restoreSurfaces() {
  front_->restore();
  if (!request_.windowed) back_->restore();
  for (Canvas* c : canvases_.objects()) c->restore();
  showFront();
}

}  // namespace kx
