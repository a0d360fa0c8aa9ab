// kxrun: a development host. Links a module image file against the runtime and runs it with a
// console Debugger that prints every report to standard error as one line.
//   kxrun [--debug] [--topmost] [--trace] [--symbols] [--cd-device PATH] MODULE.kxm
// --cd-device plays CD audio from PATH, a drive or a CUE sheet image, instead of the default
// drive.
// Exit status: 0 after a normal end or End, 1 after a runtime error or a failed start, 255 when
// the module cannot be read or linked. SIGINT/SIGTERM end the program at its next wait; a
// second one, or 3 seconds without an end, ends the process at once by that signal. SIGUSR1
// pauses the program and SIGUSR2 resumes it.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio_kit.h"
#include "runtime/descriptor.h"
#include "runtime/linker.h"
#include "runtime/runtime.h"

namespace {

class ConsoleDebugger final : public kx::Debugger {
 public:
  explicit ConsoleDebugger(bool trace) : trace_(trace) {}
  void onRun() override { line("onRun"); }
  void onStop() override { line("onStop"); }
  void onStatement(int32_t a, int32_t b) override {
    if (trace_) line("onStatement: " + std::to_string(a) + " " + std::to_string(b));
  }
  void onEnter(int32_t a, int32_t b, int32_t c) override {
    if (trace_)
      line("onEnter: " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  }
  void onLeave() override {
    if (trace_) line("onLeave");
  }
  void onEnd(const char* text) override { line(std::string("onEnd: ") + text); }
  void onError(const char* text) override {
    errorShown_ = true;
    line(std::string("onError: ") + text);
  }
  void onLog(const char* text) override { line(std::string("onLog: ") + text); }
  int32_t query() override { return 0; }
  bool errorShown() const { return errorShown_; }

 private:
  static void line(const std::string& s) {
    std::fprintf(stderr, "%s\n", s.c_str());
    std::fflush(stderr);
  }
  bool trace_;
  bool errorShown_ = false;
};

void usage() {
  std::fprintf(stderr,
               "usage: kxrun [--debug] [--topmost] [--trace] [--symbols] [--cd-device PATH] "
               "MODULE.kxm\n");
}

void listSymbols(kx::Runtime& runtime) {
  std::map<std::string, std::string> byLink;
  while (const char* text = runtime.nextSymbol()) byLink[kx::linkName(text)] = text;
  for (auto& [link, text] : byLink) std::printf("%s %s\n", link.c_str(), text.c_str());
}

// Ends the process at once by sig, with the status a shell reports for it.
[[noreturn]] void dieBy(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  raise(sig);  // pending while blocked: delivered, and fatal, once unblocked
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + sig);  // not reached
}

// Turns the process signals into the Runtime's asynchronous operations. SIGINT and SIGTERM set
// the program's ended flag; a program that never waits does not see it, so a second one, or
// the grace period passing, ends the process.
void* signalThread(void* p) {
  auto* set = static_cast<sigset_t*>(p);
  kx::Runtime* runtime = runtimeGetRuntime();
  constexpr time_t kGraceSeconds = 3;
  int ending = 0;  // the first ending signal, once one came
  timespec deadline{};
  while (true) {
    int sig = 0;
    if (ending) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
      if (left.tv_nsec < 0) left.tv_sec -= 1, left.tv_nsec += 1000000000;
      if (left.tv_sec < 0) dieBy(ending);
      sig = sigtimedwait(set, nullptr, &left);
      if (sig < 0) {
        if (errno == EAGAIN) dieBy(ending);
        continue;
      }
    } else if (sigwait(set, &sig) != 0) {
      continue;
    }
    if (sig == SIGINT || sig == SIGTERM) {
      if (ending) dieBy(sig);
      ending = sig;
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      deadline.tv_sec += kGraceSeconds;
      runtime->asyncEnd();
    } else if (sig == SIGUSR1) {
      runtime->asyncStop();
    } else if (sig == SIGUSR2) {
      runtime->asyncRun();
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bool debug = false, topmost = false, trace = false, symbols = false;
  std::string module;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--debug")
      debug = true;
    else if (a == "--topmost")
      topmost = true;
    else if (a == "--trace")
      trace = true;
    else if (a == "--symbols")
      symbols = true;
    else if (a == "--cd-device" && i + 1 < argc)
      kx::platform::AudioKit::setCdDevice(argv[++i]);
    else if (a == "--help" || a == "-h")
      return usage(), 0;
    else if (!a.empty() && a[0] == '-')
      return usage(), 255;
    else if (module.empty())
      module = a;
    else
      return usage(), 255;
  }
  kx::Runtime* runtime = runtimeGetRuntime();
  if (symbols) {
    listSymbols(*runtime);
    if (module.empty()) return 0;
  }
  if (module.empty()) return usage(), 255;

  std::ifstream f(module, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "kxrun: cannot read %s: %s\n", module.c_str(), std::strerror(errno));
    return 255;
  }
  std::vector<uint8_t> image(std::istreambuf_iterator<char>(f), {});

  static sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t th;
  pthread_create(&th, nullptr, signalThread, &set);
  pthread_detach(th);

  runtime->startup(nullptr);
  kx::LinkResult linked = kx::linkModule(image, kx::runtimeSymbolTable(*runtime));
  if (!linked.ok) {
    std::fprintf(stderr, "kxrun: %s\n", linked.error.c_str());
    return 255;
  }
  ConsoleDebugger debugger(trace);
  kx::RunResult result =
      runtime->execute(linked.module.entry(), &debugger, debug ? 1 : 0, topmost ? 1 : 0);
  runtime->shutdown();
  if (result.startFailed) {
    std::fprintf(stderr, "kxrun: %s: %s\n", result.error,
                 result.startCause ? result.startCause : "unknown cause");
    return 1;
  }
  // An error after the Debugger had its one report (a fault while the libraries stopped) reached
  // nobody: name it here.
  if (result.error && !debugger.errorShown()) std::fprintf(stderr, "kxrun: %s\n", result.error);
  return result.error ? 1 : 0;
}
