// The Runtime: the interface object through which a host links and runs a compiled program,
// and the Debugger through which the runtime reports back. Both are tables of operations in
// a fixed slot order.
#pragma once

#include <cstdint>
#include <map>

namespace kx {

class Debugger {
 public:
  virtual void onRun() = 0;
  virtual void onStop() = 0;
  virtual void onStatement(int32_t a, int32_t b) = 0;
  virtual void onEnter(int32_t a, int32_t b, int32_t c) = 0;
  virtual void onLeave() = 0;
  virtual void onEnd(const char* text) = 0;
  virtual void onError(const char* text) = 0;
  virtual void onLog(const char* text) = 0;
  virtual int32_t query() = 0;

 protected:
  ~Debugger() = default;
};

// The result of a run: null after a normal end or a quiet end; otherwise the runtime error's
// message, or "Unable to start program" with startCause naming why.
struct RunResult {
  const char* error = nullptr;
  const char* startCause = nullptr;
  bool startFailed = false;
};

// Bits of execute's windowFlags.
inline constexpr int32_t kWindowTopmost = 1;  // the window stays above the others
// A full-screen display opens instead in a resizable window that scales the canvas, of a size
// the desktop's scale makes comfortable; Alt+Enter still takes it to full screen.
inline constexpr int32_t kWindowInsteadOfFullScreen = 2;
// Scaled displays (scaled window, full screen) scale by whole multiples only.
inline constexpr int32_t kWindowIntegerScale = 4;

class Runtime {
 public:
  virtual int32_t version();
  virtual const char* nextSymbol();
  virtual void* findSymbol(const char* text);  // (void*)-1 when not registered
  virtual void startup(void* instance);
  virtual void shutdown();
  virtual RunResult execute(void (*entry)(), Debugger* debugger, uint8_t debugFlag,
                            int32_t windowFlags);
  virtual void asyncStop();
  virtual void asyncRun();
  virtual void asyncEnd();
  virtual void setLogStream(void* streamBuffer);

 protected:
  ~Runtime() = default;

 private:
  std::map<const char*, void*> registry_;
  std::map<const char*, void*>::iterator cursor_;
  void* instance_ = nullptr;
};

}  // namespace kx

extern "C" kx::Runtime* runtimeGetRuntime();
