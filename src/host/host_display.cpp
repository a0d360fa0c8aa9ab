// The host's display side: opening and closing the display in the window (window size, sizing
// border, desktop full screen and back), Flip's present, the window repaint timer, and keeping
// the window's place around full-screen use.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "graphics/display_driver.h"
#include "graphics/graphics_device.h"
#include "host/host_system.h"

namespace kx {

// Every 100 ms asks the program thread (through the message queue) to show the front canvas
// if it changed. Only one request is queued at a time, so a program that does not pump for a
// long while does not fill the queue.
class RepaintTimer {
 public:
  RepaintTimer() : thread_([this] { run(); }) {}
  ~RepaintTimer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Called by the pump when the request arrives.
  void taken() { pending_ = false; }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
      if (!pending_.exchange(true)) platform::postUserEvent(kMsgRepaint);
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::atomic<bool> pending_{false};
  std::thread thread_;
};

GraphicsDevice* HostSystem::openDisplay(int width, int height, int depth, int driver, int flags) {
  if (graphics_) return nullptr;
  DisplayRequest req;
  req.width = width;
  req.height = height;
  req.driver = driver;
  req.windowed = (flags & 1) != 0;
  req.scaled = req.windowed && (flags & 2) != 0;
  if (driver < 0 || static_cast<size_t>(driver) >= drivers_.size()) return nullptr;

  std::string error;
  std::unique_ptr<GraphicsDevice> device;
  busy_ = true;
  if (req.windowed) {
    window_->setResizable(req.scaled);
    int cw = 0, ch = 0;
    window_->clientSize(cw, ch);
    // A scaled window keeps its size; one never shown yet takes the canvas size.
    if (!req.scaled || cw < 2 || ch < 2) window_->setClientSize(width, height);
    window_->show();
    device = GraphicsDevice::open(*window_, req, error);
    if (device) {
      repaint_ = new RepaintTimer;
      displayState_ = req.scaled ? DisplayState::ScaledWindow : DisplayState::Window;
    }
  } else {
    req.depth = chooseFullScreenDepth(depth);
    saveWindow();
    window_->setResizable(false);
    window_->show();
    if (req.depth != 0 && window_->setFullScreen(true, driver))
      device = GraphicsDevice::open(*window_, req, error);
    if (device) {
      displayState_ = DisplayState::FullScreen;
    } else {
      window_->setFullScreen(false, driver);
      restoreWindow();
    }
  }
  busy_ = false;
  if (!device) return nullptr;
  graphics_ = device.release();
  display_ = graphics_;
  pump();
  return graphics_;
}

void HostSystem::closeDisplay(GraphicsDevice* device) {
  if (!device || device != graphics_) return;
  busy_ = true;
  delete repaint_;
  repaint_ = nullptr;
  bool fullScreen = displayState_ == DisplayState::FullScreen;
  display_ = nullptr;
  graphics_ = nullptr;
  delete device;
  if (fullScreen) {
    window_->setFullScreen(false, 0);
    restoreWindow();
  }
  displayState_ = DisplayState::None;
  busy_ = false;
  pump();
}

void HostSystem::present(bool vwait) {
  pump();
  if (graphics_) graphics_->flip(vwait);
  pump();
}

void HostSystem::repaintTick() {
  if (repaint_) repaint_->taken();
  if (graphics_ &&
      (displayState_ == DisplayState::ScaledWindow || displayState_ == DisplayState::Window))
    graphics_->repaintIfChanged();
}

void HostSystem::saveWindow() {
  SavedWindow& s = savedWindow_;
  window_->position(s.x, s.y);
  window_->clientSize(s.w, s.h);
  s.resizable = window_->resizable();
  s.valid = true;
}

void HostSystem::restoreWindow() {
  SavedWindow& s = savedWindow_;
  if (!s.valid) return;
  window_->setResizable(s.resizable);
  window_->setClientSize(s.w, s.h);
  window_->setPosition(s.x, s.y);
  s.valid = false;
}

}  // namespace kx
