// Test support: a Debugger that records every report, running a module image in-process
// through the real linker and run frame, and running programs (kxrun above all) as processes.
#pragma once

#include <sys/types.h>

#include <chrono>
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

// The command line that runs kxrun (with --debug when debug is set) on a module built by
// kx_module(), in folder dir when one is given. SDL's dummy drivers are set unless the
// environment names others.
std::vector<std::string> kxrunCommand(const std::string& module, bool debug,
                                      const std::string& dir = {});
// Runs that command, collecting its output.
ProcessResult runKxrun(const std::string& module, bool debug, const std::string& dir = {});

// The lines of kxrun's standard error that are Debugger reports ("onLog: ...", "onEnd: ..."):
// what a module did, without anything else a library may print.
std::vector<std::string> reports(const std::string& err);

// A program started with its standard error on a pipe, so that a test can wait until the
// program has said something (it is then known to be running) and signal that process alone,
// by its id.
class RunningProcess {
 public:
  explicit RunningProcess(const std::vector<std::string>& argv);
  ~RunningProcess();  // a process still running is killed and reaped
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Reads standard error until a whole line starting with prefix has arrived. False when the
  // output ends first, or after hangGuard (which only keeps a broken test from hanging).
  bool waitForLine(const std::string& prefix,
                   std::chrono::milliseconds hangGuard = std::chrono::minutes(2));
  // Sends sig to the process; false if it has already been reaped.
  bool signal(int sig);
  // Reads the rest of the output and reaps the process.
  ProcessResult finish();

 private:
  pid_t pid_ = -1;
  int errFd_ = -1;
  int outFd_ = -1;
  std::string outName_;
  std::string err_;
  bool reaped_ = false;
  int status_ = -1;
};

}  // namespace kxtest
