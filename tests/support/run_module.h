// Test support: a Debugger that records every report, and running a module image in-process
// through the real linker and run frame.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace kxtest {

class RecordingDebugger final : public kx::Debugger {
 public:
  void onRun() override { add("onRun"); }
  void onStop() override { add("onStop"); }
  void onStatement(int32_t a, int32_t b) override {
    add("onStatement: " + std::to_string(a) + " " + std::to_string(b));
  }
  void onEnter(int32_t a, int32_t b, int32_t c) override {
    add("onEnter: " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  }
  void onLeave() override { add("onLeave"); }
  void onEnd(const char* text) override { add(std::string("onEnd: ") + text); }
  void onError(const char* text) override { add(std::string("onError: ") + text); }
  void onLog(const char* text) override { add(std::string("onLog: ") + text); }
  int32_t query() override { return 0; }

  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void add(std::string s) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(s));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Reads a module image file, links it against the runtime and executes it.
kx::RunResult runModule(const std::string& path, kx::Debugger& debugger, bool debugFlag = false);

// Path of a module built by kx_module().
std::string modulePath(const std::string& name);

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out;
  std::string err;
};

// The lines of a text (a program's standard error, say), without their line ends.
std::vector<std::string> lines(const std::string& text);

// Runs a program with arguments, collecting its output.
ProcessResult runProcess(const std::vector<std::string>& argv);

}  // namespace kxtest
