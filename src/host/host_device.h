// Devices that the host's factory hands to the command libraries (file system, input, audio,
// display, network), and the hooks through which the host tells them about pause, resume and
// the window's events. The factory knows no device's class: each library registers a maker.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/video/window.h"

namespace kx {

class HostSystem;

// Display states of the host window.
enum class DisplayState { None = 0, ScaledWindow = 1, Window = 2, FullScreen = 3 };

enum class DeviceKind { FileSystem, Input, Audio, Graphics, Network };
constexpr int kDeviceKinds = 5;

// Where the canvas is shown in the window's client area.
struct CanvasPlacement {
  int canvasWidth = 0, canvasHeight = 0;
  int x = 0, y = 0, w = 0, h = 0;  // the rectangle it covers, in client pixels
};

class HostDevice {
 public:
  virtual ~HostDevice() = default;
  // The program pauses or resumes; in full screen the display backs up and restores its
  // surfaces and the input devices are released and acquired.
  virtual void pausing(DisplayState) {}
  virtual void resuming(DisplayState) {}
  // A window event taken by the pump. Paint, resize and private messages arrive always; keys,
  // mouse and focus only while the program is not paused.
  virtual void windowEvent(const platform::Event&) {}
  // Every pump, before its events are taken, unless the host is busy switching the display:
  // work a device does on the program's thread as the run's clock moves (the window's repaints).
  virtual void pumped() {}
  // The display's answer to where the canvas lands; false when the device shows none.
  virtual bool canvasPlacement(CanvasPlacement&) const { return false; }
};

// Makes a library's device for the host; null with the cause filled in on failure.
using DeviceMaker = std::function<std::unique_ptr<HostDevice>(HostSystem&, std::string& cause)>;

}  // namespace kx
