// The HostSystem: the one window of a run, its message pump, pause and resume, the link to the
// Debugger, the device factory and the system services. execute creates it before the command
// libraries start and destroys it after they stop; every command reaches it through host().
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/window.h"

namespace kx {

class Debugger;
class FileSystem;
class Timer;
class GraphicsDevice;
class RepaintTimer;

// Display states of the host window.
enum class DisplayState { None = 0, ScaledWindow = 1, Window = 2, FullScreen = 3 };

// What the host needs of an open display: repainting the window and keeping the surfaces
// across a full-screen pause.
class DisplayClient {
 public:
  virtual void paintWindow() = 0;
  virtual void backupSurfaces() = 0;
  virtual void restoreSurfaces() = 0;

 protected:
  ~DisplayClient() = default;
};

// Private messages posted to the window.
constexpr int kMsgPause = 1025;
constexpr int kMsgResume = 1026;
constexpr int kMsgWake = 1027;
// Posted by the window repaint timer: show the front canvas if it changed.
constexpr int kMsgRepaint = 1028;

class HostSystem {
 public:
  // Returns null when a HostSystem exists already (cause empty) or when the window cannot be
  // created (cause names why).
  static HostSystem* create(void* instance, Debugger* debugger, int32_t windowFlags,
                            std::string& cause);
  static void destroy(HostSystem* host);

  // Callable from any thread; each does nothing when no HostSystem exists.
  static void asyncPost(int message);
  static void asyncEnd();

  // Message loop and program state.
  void pump();
  bool ended() const { return ended_.load(); }
  bool paused() const { return paused_; }
  void stopProgram();
  void pauseRequest();
  void resumeRequest();
  void pause();
  void resume();

  // Reports to the Debugger; each does nothing towards it once detached.
  void reportError(const char* text);
  void reportEnd(const char* text);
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
  bool isTimer(Timer* timer) const { return timers_.count(timer) != 0; }

  // Device factory: the file system (host_files.cpp). openFileSystem returns null while the
  // host already has one; closeFileSystem closes every stream and listing still open.
  FileSystem* openFileSystem();
  void closeFileSystem(FileSystem* fs);

  // Display.
  DisplayState displayState() const { return displayState_; }
  void setDisplayState(DisplayState s) { displayState_ = s; }
  void setDisplayClient(DisplayClient* client) { display_ = client; }
  bool busy() const { return busy_; }
  void setBusy(bool b) { busy_ = b; }
  platform::Window& window() { return *window_; }
  void* instance() const { return instance_; }

  // The display (host_display.cpp). openDisplay gives null when a display is open already or
  // it cannot be opened; flags: bit 0 windowed, bit 1 scaled. present is Flip's work.
  GraphicsDevice* openDisplay(int width, int height, int depth, int driver, int flags);
  void closeDisplay(GraphicsDevice* device);
  void present(bool vwait);
  void saveWindow();
  void restoreWindow();
  GraphicsDevice* graphicsDevice() const { return graphics_; }
  const std::vector<platform::DisplayInfo>& displayDrivers() const { return drivers_; }

  // Number of pumps so far (diagnostics and tests).
  uint64_t pumpCount() const { return pumps_; }

 private:
  HostSystem(void* instance, std::unique_ptr<platform::Window> window);
  ~HostSystem();
  void dispatch(const platform::Event& e);
  void closeRequested();
  Debugger* detach();
  void endSteps();
  void repaintTick();

  void* instance_;
  std::unique_ptr<platform::Window> window_;
  std::atomic<bool> ended_{false};
  bool paused_ = false;
  bool busy_ = false;
  DisplayState displayState_ = DisplayState::None;
  DisplayClient* display_ = nullptr;
  std::set<Timer*> timers_;
  FileSystem* fileSystem_ = nullptr;
  uint64_t pumps_ = 0;
  GraphicsDevice* graphics_ = nullptr;
  RepaintTimer* repaint_ = nullptr;
  std::vector<platform::DisplayInfo> drivers_;
  struct SavedWindow {
    bool valid = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool resizable = false;
  } savedWindow_;
};

}  // namespace kx
