// The HostSystem: the one window of a run, its message pump, pause and resume, the link to the
// Debugger, the device factory and the system services. The run frame creates it (through the
// host provider) before the command libraries start and destroys it after they stop; every
// command reaches it through host().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_device.h"
#include "host/timer.h"
#include "platform/video/display.h"
#include "platform/video/window.h"
#include "runtime/program_host.h"

namespace kx {

class Debugger;

class HostSystem final : public ProgramHost {
 public:
  // Returns null when a HostSystem exists already (cause empty) or when the window cannot be
  // created (cause names why).
  static HostSystem* create(void* instance, Debugger* debugger, int32_t windowFlags,
                            std::string& cause);
  static void destroy(HostSystem* host);

  // Callable from any thread; each does nothing when no HostSystem exists.
  static void asyncPost(int message);
  static void asyncEnd();

  // Installs the HostSystem as the runtime's host provider.
  static void install();

  // Message loop and program state.
  void pump() override;
  bool ended() const override { return ended_.load(); }
  bool paused() const { return paused_; }
  void stopProgram();
  void pauseRequest();
  void resumeRequest();
  void pause();
  void resume();

  // Reports to the Debugger; each does nothing towards it once detached.
  void reportError(const char* text) override;
  void reportEnd(const char* text) override;
  void reportLog(const char* text);
  void reportStatement(int32_t a, int32_t b);
  void reportEnter(int32_t a, int32_t b, int32_t c);
  void reportLeave();

  // System services.
  void delay(int32_t ms);
  void execFile(std::string_view commandLine);
  void setTitle(const char* title);
  uint32_t milliSecs() const;
  Timer* createTimer(int32_t hertz);
  void freeTimer(Timer* timer);
  int32_t waitTimer(Timer* timer);
  bool isTimer(Timer* timer) const { return timers_.contains(timer); }
  TimerService& timers() { return timers_; }

  // Device factory. A library registers the maker of its device kind once per process;
  // openDevice makes the device (null when the host has one of that kind already, when no
  // maker is registered, or when the maker fails) and pumps. installDevice takes a device made
  // by its library with arguments of its own (the display); null when the kind is taken.
  // closeDevice destroys a device of the host's and pumps.
  static void registerDeviceMaker(DeviceKind kind, DeviceMaker maker);
  HostDevice* openDevice(DeviceKind kind, std::string& cause);
  HostDevice* installDevice(DeviceKind kind, std::unique_ptr<HostDevice> device);
  void closeDevice(HostDevice* device);
  HostDevice* device(DeviceKind kind) const { return devices_[static_cast<int>(kind)].get(); }
  // Where the display shows the canvas in the client area; false without a display.
  bool canvasPlacement(CanvasPlacement& placement) const;

  // Display state and the window, for the display device.
  DisplayState displayState() const { return displayState_; }
  void setDisplayState(DisplayState s) { displayState_ = s; }
  bool busy() const { return busy_; }
  void setBusy(bool b) { busy_ = b; }
  platform::Window& window() { return *window_; }
  void* instance() const { return instance_; }
  // The run's window flags (kWindow... of runtime/runtime.h).
  int32_t windowFlags() const { return windowFlags_; }
  // Keep and restore the window's rectangle and sizing border around full-screen use.
  void saveWindow();
  void restoreWindow();
  const std::vector<platform::DisplayInfo>& displayDrivers() const { return drivers_; }

  // Presented frames. The display calls framePresented after every Flip with the frame as the
  // player sees it (the front canvas); a development host can watch them (one observer for
  // the process, called on the program's thread with the frame's number from 1).
  using FrameObserver = std::function<void(uint64_t frame, const platform::Surface& shown)>;
  static void setFrameObserver(FrameObserver observer);
  void framePresented(const platform::Surface& frame);
  uint64_t framesPresented() const { return frames_; }
  // Called at the start of every pump, before the window's events are taken: a development
  // host posts scripted input there (one hook for the process). `msUntilDue`, when given, says
  // how many milliseconds remain until the hook has something to post (0 when its last call
  // posted anything, INT64_MAX when it never will again), so that a long Delay under virtual
  // time pumps only where something happens.
  static void setPumpHook(std::function<void()> hook, std::function<int64_t()> msUntilDue = {});
  // Asks for the window to close as a player would, through the window's event queue.
  void requestClose();

  // Number of pumps so far (diagnostics and tests).
  uint64_t pumpCount() const { return pumps_; }

 private:
  HostSystem(void* instance, std::unique_ptr<platform::Window> window);
  ~HostSystem();
  void dispatch(const platform::Event& e);
  void closeRequested();
  Debugger* detach();
  void endSteps();
  void closeAllDevices();

  void* instance_;
  int32_t windowFlags_ = 0;
  std::unique_ptr<platform::Window> window_;
  std::atomic<bool> ended_{false};
  bool paused_ = false;
  bool busy_ = false;
  DisplayState displayState_ = DisplayState::None;
  TimerService timers_;
  uint64_t pumps_ = 0;
  uint64_t frames_ = 0;
  std::unique_ptr<HostDevice> devices_[kDeviceKinds];
  std::vector<platform::DisplayInfo> drivers_;
  std::vector<platform::Event> heldInput_;  // taken before the input device opened
  struct SavedWindow {
    bool valid = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool resizable = false;
  } savedWindow_;
};

// The HostSystem of the run in progress; host() is only valid while a program runs.
HostSystem& host();
HostSystem* hostIfAny();

}  // namespace kx
