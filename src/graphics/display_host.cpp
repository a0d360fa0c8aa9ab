// The display's side of the host window: opening and closing the display (window size, sizing
// border, desktop full screen and back), Flip's present, the window repaint timer, and the
// hooks through which the host pauses, resumes and repaints the display.
#include "graphics/display_host.h"

#include <chrono>
#include <memory>

#include "graphics/canvas.h"
#include "graphics/display_driver.h"
#include "graphics/graphics_device.h"
#include "host/host_system.h"
#include "platform/system/outside_world.h"
#include "platform/video/display.h"
#include "platform/video/window.h"
#include "runtime/runtime.h"

namespace kx {
namespace {

// The window's repaints: every 100 ms of the run's clock (virtual in virtual time), at the next
// pump, the front canvas is shown if it changed, so drawing on the front buffer appears without
// a Flip. The clock is read untaped: a repaint changes nothing the program reads, so it is not
// part of a recording.
class RepaintTimer {
 public:
  static constexpr std::chrono::milliseconds kPeriod{100};

  // True when a repaint is due now; the next one falls a period later.
  bool due() {
    const platform::ClockSource::Time now = platform::untapedNow();
    if (now < next_) return false;
    next_ = now + kPeriod;
    return true;
  }

 private:
  platform::ClockSource::Time next_ = platform::untapedNow() + kPeriod;
};

bool inWindow(DisplayState s) {
  return s == DisplayState::ScaledWindow || s == DisplayState::Window;
}

// The presentation of a display shown in the window: a full-screen display takes a scaled
// window.
platform::Presentation windowPresentation(const GraphicsDevice& d) {
  return d.windowed() && !d.scaled() ? platform::Presentation::Window
                                     : platform::Presentation::ScaledWindow;
}

// Sizes the window for a canvas of width x height shown scaled, at the size the desktop's
// scale makes comfortable, centred on the display.
void comfortableWindow(platform::Window& window, int width, int height, int displayIndex) {
  int k = platform::comfortableWindowScale(displayIndex, width, height);
  window.setResizable(true);
  window.setClientSize(width * k, height * k);
  window.centre(displayIndex);
}

// The open display as the host holds it. Destroying it closes the display: the repaint timer
// stops, the device goes, and a full-screen window returns to its former place. Alt+Enter
// switches it between full screen and the window; the program's buffers do not change.
class DisplayDevice final : public HostDevice {
 public:
  DisplayDevice(HostSystem& host, std::unique_ptr<GraphicsDevice> device, bool repaints)
      : host_(host), device_(std::move(device)) {
    if (repaints) repaint_ = std::make_unique<RepaintTimer>();
  }

  ~DisplayDevice() override {
    host_.setBusy(true);
    repaint_.reset();
    bool fullScreen = host_.displayState() == DisplayState::FullScreen;
    bool openedInWindow = device_->windowed();
    device_.reset();
    if (fullScreen) {
      host_.window().setFullScreen(false, 0);
      if (openedInWindow)
        putWindowBack();
      else
        host_.restoreWindow();
    }
    host_.setDisplayState(DisplayState::None);
    host_.setBusy(false);
  }

  GraphicsDevice* graphics() const { return device_.get(); }

  void pausing(DisplayState s) override {
    if (s == DisplayState::FullScreen) device_->backupSurfaces();
  }
  void resuming(DisplayState s) override {
    if (s == DisplayState::FullScreen) device_->restoreSurfaces();
  }

  void windowEvent(const platform::Event& e) override {
    using K = platform::Event::Kind;
    if (platform::isFullScreenToggle(e)) {
      toggleFullScreen();
    } else if (e.kind == K::Paint) {
      if (device_->windowed() || inWindow(host_.displayState())) device_->paintWindow();
    }
  }

  void pumped() override {
    if (repaint_ && repaint_->due() && (device_->windowed() || inWindow(host_.displayState())))
      device_->repaintIfChanged();
  }

  bool canvasPlacement(CanvasPlacement& p) const override {
    const Canvas* front = device_->frontCanvas();
    if (!front) return false;
    p.canvasWidth = device_->request().width;
    p.canvasHeight = device_->request().height;
    device_->display().outputRect(p.x, p.y, p.w, p.h);
    return true;
  }

 private:
  // Full screen to the window (at the size and place it had, or for a display opened full
  // screen the first time a comfortable scaled window) and back. The frame shown is presented
  // again at once.
  void toggleFullScreen() {
    platform::Window& window = host_.window();
    const int display = device_->request().driver;
    host_.setBusy(true);
    if (host_.displayState() == DisplayState::FullScreen) {
      window.setFullScreen(false, display);
      if (!putWindowBack())
        comfortableWindow(window, device_->request().width, device_->request().height, display);
      device_->display().setPresentation(windowPresentation(*device_));
      host_.setDisplayState(device_->windowed() && !device_->scaled() ? DisplayState::Window
                                                                      : DisplayState::ScaledWindow);
    } else {
      saved_.valid = true;
      window.position(saved_.x, saved_.y);
      window.clientSize(saved_.w, saved_.h);
      saved_.resizable = window.resizable();
      window.setResizable(false);
      if (window.setFullScreen(true, display)) {
        device_->display().setPresentation(platform::Presentation::FullScreen);
        host_.setDisplayState(DisplayState::FullScreen);
      } else {
        window.setFullScreen(false, display);
        putWindowBack();
      }
    }
    host_.setBusy(false);
    device_->paintWindow();
  }

  // Gives the window the size, place and sizing border it had before full screen; false when
  // it was never shown as this display's window.
  bool putWindowBack() {
    if (!saved_.valid) return false;
    platform::Window& window = host_.window();
    window.setResizable(saved_.resizable);
    window.setClientSize(saved_.w, saved_.h);
    window.setPosition(saved_.x, saved_.y);
    return true;
  }

  HostSystem& host_;
  std::unique_ptr<GraphicsDevice> device_;
  std::unique_ptr<RepaintTimer> repaint_;
  struct {
    bool valid = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool resizable = false;
  } saved_;
};

DisplayDevice* displayOf(HostSystem& host) {
  return static_cast<DisplayDevice*>(host.device(DeviceKind::Graphics));
}

}  // namespace

GraphicsDevice* openDisplay(HostSystem& host, int width, int height, int depth, int driver,
                            int flags) {
  if (host.device(DeviceKind::Graphics)) return nullptr;
  DisplayRequest req;
  req.width = width;
  req.height = height;
  req.driver = driver;
  req.windowed = (flags & 1) != 0;
  req.scaled = req.windowed && (flags & 2) != 0;
  if (driver < 0 || static_cast<size_t>(driver) >= host.displayDrivers().size()) return nullptr;

  platform::Window& window = host.window();
  std::string error;
  std::unique_ptr<GraphicsDevice> device;
  DisplayState state = DisplayState::None;
  host.setBusy(true);
  if (req.windowed) {
    window.setResizable(req.scaled);
    int cw = 0, ch = 0;
    window.clientSize(cw, ch);
    // A scaled window keeps its size; one never shown yet takes the canvas size.
    if (!req.scaled || cw < 2 || ch < 2) window.setClientSize(width, height);
    window.show();
    device = GraphicsDevice::open(window, req, error);
    state = req.scaled ? DisplayState::ScaledWindow : DisplayState::Window;
  } else if (host.windowFlags() & kWindowInsteadOfFullScreen) {
    // Full screen asked for, the run wants a window: the display is a full-screen one (its
    // buffers, its depth) shown in a scaled window, as after Alt+Enter.
    req.depth = chooseFullScreenDepth(depth);
    comfortableWindow(window, width, height, driver);
    window.show();
    if (req.depth != 0) device = GraphicsDevice::open(window, req, error);
    if (device) device->display().setPresentation(platform::Presentation::ScaledWindow);
    state = DisplayState::ScaledWindow;
  } else {
    req.depth = chooseFullScreenDepth(depth);
    host.saveWindow();
    window.setResizable(false);
    window.show();
    if (req.depth != 0 && window.setFullScreen(true, driver))
      device = GraphicsDevice::open(window, req, error);
    state = DisplayState::FullScreen;
    if (!device) {
      window.setFullScreen(false, driver);
      host.restoreWindow();
    }
  }
  host.setBusy(false);
  if (!device) return nullptr;
  if (host.windowFlags() & kWindowIntegerScale) device->display().setIntegerScale(true);
  host.setDisplayState(state);
  auto holder = std::make_unique<DisplayDevice>(host, std::move(device), req.windowed);
  GraphicsDevice* graphics = holder->graphics();
  host.installDevice(DeviceKind::Graphics, std::move(holder));
  host.pump();
  return graphics;
}

void closeDisplay(HostSystem& host, GraphicsDevice* device) {
  DisplayDevice* d = displayOf(host);
  if (!device || !d || d->graphics() != device) return;
  host.closeDevice(d);
}

void presentDisplay(HostSystem& host, bool vwait) {
  host.pump();
  if (DisplayDevice* d = displayOf(host)) {
    d->graphics()->flip(vwait);
    host.framePresented(d->graphics()->frontCanvas()->surface());
  }
  host.pump();
}

}  // namespace kx
