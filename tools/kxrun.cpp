// kxrun: a development host. Links a module image file against the runtime and runs it with a
// console Debugger that prints every report to standard error as one line. For testing games it
// runs in virtual time, ends after a number of frames, saves frames as PNG files, prints module
// globals after every frame, plays scripted input, and records a run or replays one. The jobs
// live beside it: the command line in kxrun_options, the watches in kxrun_watch, the input
// script in kxrun_script_player, the signals in kxrun_signals, the virtual clock's watchdog in
// kxrun_watchdog.
// Exit status: 0 after a normal end or End, 1 after a runtime error, a failed start or a replay
// that could not go on, 255 when the module cannot be read or linked or an option is wrong.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host_system.h"
#include "kx_version.h"
#include "kxrun_options.h"
#include "kxrun_script_player.h"
#include "kxrun_signals.h"
#include "kxrun_watch.h"
#include "kxrun_watchdog.h"
#include "platform/audio/audio_kit.h"
#include "platform/files/whole_file.h"
#include "platform/images/png_writer.h"
#include "platform/system/outside_world.h"
#include "runtime/descriptor.h"
#include "runtime/linker.h"
#include "runtime/program_arguments.h"
#include "runtime/runtime.h"

namespace {

constexpr int kBadStart = 255;  // the module or the command line is wrong: nothing ran

class ConsoleDebugger final : public kx::Debugger {
 public:
  explicit ConsoleDebugger(bool trace) : trace_(trace) {}
  // The linked module's code block. The hooks of a debug build (kxc -g) pass the addresses of
  // the program's file and function names, which are read only when they lie inside it; other
  // values are reported as the numbers they are.
  void setModule(const uint8_t* code, uint32_t size) {
    code_ = code;
    codeSize_ = size;
  }
  void onRun() override { line("onRun"); }
  void onStop() override { line("onStop"); }
  void onStatement(int32_t a, int32_t b) override {
    const char* file = moduleText(a);
    if (!file) {
      if (trace_) line("onStatement: " + std::to_string(a) + " " + std::to_string(b));
      return;
    }
    lastFile_ = file;
    lastLine_ = b;
    if (depth_ == 0) onEnterFrame({"", file, b, true});
    Frame& f = depth_ <= frames_.size() ? frames_.back() : deepest_;
    f.file = file;
    f.line = b;
    if (trace_) line(std::string(file) + ":" + std::to_string(b));
  }
  void onEnter(int32_t a, int32_t b, int32_t c) override {
    const char* name = moduleText(a);
    const char* file = moduleText(b);
    onEnterFrame({name ? name : "", file, c, name && file});
    if (!trace_) return;
    if (name && file)
      line("enter " + where({name, file, c, true}));
    else
      line("onEnter: " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  }
  void onLeave() override {
    std::string left;
    if (depth_ > 0) {
      const Frame& f = depth_ <= frames_.size() ? frames_.back() : deepest_;
      if (f.named) left = f.name[0] ? f.name : "the main program";
      if (depth_ <= frames_.size()) frames_.pop_back();
      --depth_;
    }
    if (trace_) line(left.empty() ? "onLeave" : "leave " + left);
  }
  void onEnd(const char* text) override { line(std::string("onEnd: ") + text); }
  // With the program's positions known: FILE:LINE: runtime error: MESSAGE, then the calls
  // that led there, innermost first (of a deep stack the innermost and the outermost).
  void onError(const char* text) override {
    errorShown_ = true;
    if (!lastFile_) {
      line(std::string("onError: ") + text);
      return;
    }
    line(std::string(lastFile_) + ":" + std::to_string(lastLine_) + ": runtime error: " + text);
    std::vector<const Frame*> calls;  // recorded, innermost first
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
      if (it->file) calls.push_back(&*it);
    constexpr size_t kShown = 10;
    size_t from = 0, skipped = 0;
    if (depth_ > frames_.size()) {
      // Calls past the recorded ones: the innermost, then the count of the others.
      line("  at " + where(deepest_));
      skipped = depth_ - frames_.size() - 1;
      if (calls.size() > kShown) {
        skipped += calls.size() - kShown;
        from = calls.size() - kShown;
      }
    } else if (calls.size() > 2 * kShown) {
      for (size_t i = 0; i < kShown; ++i) line("  at " + where(*calls[i]));
      skipped = calls.size() - 2 * kShown;
      from = calls.size() - kShown;
    }
    if (skipped > 0) line("  ... " + std::to_string(skipped) + " calls more");
    for (size_t i = from; i < calls.size(); ++i) line("  at " + where(*calls[i]));
  }
  void onLog(const char* text) override { line(std::string("onLog: ") + text); }
  int32_t query() override { return 0; }
  bool errorShown() const { return errorShown_; }

 private:
  struct Frame {
    const char* name;  // "" for the main program
    const char* file;  // null until a statement of the call reported its position
    int32_t line;
    bool named;  // entered by a debug build's hook
  };
  // Calls deeper than this are counted, not kept (a runaway recursion stays small).
  static constexpr size_t kMaxFrames = size_t{1} << 16;

  void onEnterFrame(const Frame& f) {
    ++depth_;
    if (frames_.size() < kMaxFrames)
      frames_.push_back(f);
    else
      deepest_ = f;
  }
  static std::string where(const Frame& f) {
    return std::string(f.file ? f.file : "?") + ":" + std::to_string(f.line) + " in " +
           (f.name[0] ? f.name : "the main program");
  }
  // The NUL-terminated text at a 32-bit address inside the module, or null.
  const char* moduleText(int32_t value) const {
    const uintptr_t at = static_cast<uint32_t>(value);
    const uintptr_t base = reinterpret_cast<uintptr_t>(code_);
    if (!code_ || at < base || at >= base + codeSize_) return nullptr;
    const char* text = reinterpret_cast<const char*>(at);
    return std::memchr(text, 0, base + codeSize_ - at) ? text : nullptr;
  }
  static void line(const std::string& s) {
    std::fprintf(stderr, "%s\n", s.c_str());
    std::fflush(stderr);
  }
  bool trace_;
  bool errorShown_ = false;
  const uint8_t* code_ = nullptr;
  uint32_t codeSize_ = 0;
  std::vector<Frame> frames_;             // the program's calls, outermost first
  size_t depth_ = 0;                      // calls entered and not yet left, kept or not
  Frame deepest_{"", nullptr, 0, false};  // past kMaxFrames: the innermost call
  const char* lastFile_ = nullptr;        // the last statement's position
  int32_t lastLine_ = 0;
};

// Prints "kxrun: MESSAGE" on standard error and gives status for main to return.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "kxrun: %s\n", message.c_str());
  return status;
}

void listSymbols(kx::Runtime& runtime) {
  std::map<std::string, std::string> byLink;
  while (const char* text = runtime.nextSymbol()) byLink[kx::linkName(text)] = text;
  for (auto& [link, text] : byLink) std::printf("%s %s\n", link.c_str(), text.c_str());
}

// Reads the module image; false with the message naming the file.
bool readModule(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  if (!kx::platform::readWholeFile(path, image)) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

// The linker's refusal, said for the file: an object file is named as one, since it is the
// usual mix-up.
std::string linkFailure(const std::string& path, const std::vector<uint8_t>& image,
                        const std::string& error) {
  if (image.size() >= 4 && std::memcmp(image.data(),
                                       "\x7f"
                                       "ELF",
                                       4) == 0)
    return "'" + path + "' is an object file, not a module image (kxmod makes one from it)";
  if (error == kx::kBadModuleMessage)
    return "'" + path + "' is not a module image, or a damaged one (" + error + ")";
  return "'" + path + "': " + error;
}

// The watches of the list, each resolved in the module; false with the message for the first
// name the module does not define.
bool resolveWatches(const std::string& list, const kx::LinkedModule& module,
                    std::vector<kxrun::Watch>& out, std::string& error) {
  for (const kxrun::WatchName& name : kxrun::parseWatchList(list)) {
    std::optional<kxrun::Watch> w = kxrun::Watch::resolve(name, module);
    if (!w) {
      error = "--watch: the module defines no " + kxrun::describeMissing(name);
      return false;
    }
    out.push_back(std::move(*w));
  }
  return true;
}

// Makes the screenshot folder with its parents; false with the reason.
bool makeShotFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && std::filesystem::is_directory(dir, ec)) return true;
  error = "--shots: cannot make the folder '" + dir +
          "': " + (ec ? ec.message() : std::string("a file of that name is in the way"));
  return false;
}

std::string frameFile(const std::string& dir, uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
  return dir.empty() ? name : dir + "/" + name;
}

// What happens after every presented frame: the screenshots, the watch line, the frame limit.
class FrameTasks {
 public:
  FrameTasks(const kxrun::Options& o, std::vector<kxrun::Watch> watches)
      : options_(o), watches_(std::move(watches)) {}
  bool shotFailed() const { return shotFailed_; }

  void operator()(uint64_t n, const kx::platform::Surface& shown) {
    for (auto [from, to] : options_.shots) {
      if (n < from || n > to) continue;
      std::string cause;
      if (!kx::platform::writePng(frameFile(options_.shotDir, n), shown, cause) && !shotFailed_) {
        std::fprintf(stderr, "kxrun: --screenshot: %s\n", cause.c_str());
        shotFailed_ = true;
      }
      break;
    }
    if (!watches_.empty()) {
      std::string line = "frame " + std::to_string(n);
      for (const kxrun::Watch& w : watches_) line += " " + w.name() + "=" + w.value();
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    if (options_.frames != 0 && n == options_.frames) {
      kx::host().requestClose();
      // A replay takes its events from the recording, so the close request is also given
      // straight to the run.
      if (kx::platform::replaying()) runtimeGetRuntime()->asyncEnd();
    }
  }

 private:
  const kxrun::Options& options_;
  std::vector<kxrun::Watch> watches_;
  bool shotFailed_ = false;
};

// The status the finished run ends the process with, after saying what went wrong.
int runOutcome(const kx::RunResult& result, const ConsoleDebugger& debugger,
               const kxrun::Options& o, bool shotFailed) {
  std::string why, error;
  const bool replayFailed = kx::platform::outsideFailed(why);
  if (!kx::platform::finishOutsideWorld(error)) return fail(1, "--record: " + error);
  if (replayFailed) return fail(1, "replay of " + o.replayFile + " stopped: " + why);
  if (result.startFailed)
    return fail(1, std::string(result.error) + ": " +
                       (result.startCause ? result.startCause : "unknown cause"));
  // An error after the Debugger had its one report (a fault while the libraries stopped) reached
  // nobody: name it here.
  if (result.error && !debugger.errorShown()) fail(1, result.error);
  return result.error || shotFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const kxrun::CommandLine command = kxrun::parseCommandLine({argv + 1, argv + argc});
  const kxrun::Options& o = command.options;
  switch (command.action) {
    case kxrun::CommandLine::Action::Help:
      return std::fputs(kxrun::usageText(), stdout), 0;
    case kxrun::CommandLine::Action::Version:
      return std::printf("kxrun %s\n", KX_VERSION), 0;
    case kxrun::CommandLine::Action::Fail:
      return fail(kBadStart, command.error);
    case kxrun::CommandLine::Action::Run:
      break;
  }
  std::string error;
  std::vector<kxrun::ScriptEvent> script;
  if (!o.inputFile.empty() && !kxrun::loadInputScript(o.inputFile, script, error))
    return fail(kBadStart, error);
  if (!o.shots.empty() && !o.shotDir.empty() && !makeShotFolder(o.shotDir, error))
    return fail(kBadStart, error);
  if (!o.cdDevice.empty()) kx::platform::AudioKit::setCdDevice(o.cdDevice.c_str());
  kx::Runtime* runtime = runtimeGetRuntime();
  if (o.symbols) {
    listSymbols(*runtime);
    if (o.module.empty()) return 0;
  }
  std::vector<uint8_t> image;
  if (!readModule(o.module, image, error)) return fail(kBadStart, error);

  kxrun::startSignalThread();
  runtime->startup(nullptr);
  kx::LinkResult linked = kx::linkModule(image, kx::runtimeSymbolTable(*runtime));
  if (!linked.ok) return fail(kBadStart, linkFailure(o.module, image, linked.error));
  std::vector<kxrun::Watch> watches;
  if (!o.watchList.empty() && !resolveWatches(o.watchList, linked.module, watches, error))
    return fail(kBadStart, error);

  // The clock first, then the recording or replay around it.
  const uint64_t hash = kx::platform::moduleHash(image);
  kxrun::Watchdog watchdog;
  if (o.virtualTime) watchdog.installVirtualClock();
  if (!o.recordFile.empty() &&
      !kx::platform::startRecording(o.recordFile, hash, o.virtualTime, error))
    return fail(kBadStart, "--record: " + error);
  if (!o.replayFile.empty() && !kx::platform::startReplay(o.replayFile, hash, o.replayPace, error))
    return fail(1, "cannot replay " + o.replayFile + ": " + error);

  FrameTasks frameTasks(o, std::move(watches));
  kx::HostSystem::setFrameObserver(
      [&frameTasks](uint64_t n, const kx::platform::Surface& shown) { frameTasks(n, shown); });
  kxrun::ScriptPlayer player(std::move(script));
  if (!player.empty())
    kx::HostSystem::setPumpHook([&player] { player.pump(); },
                                [&player] { return player.msUntilDue(); });

  kx::setProgramArguments(o.programArgs);
  ConsoleDebugger debugger(o.trace);
  debugger.setModule(linked.module.code, linked.module.codeSize);
  const kx::RunResult result =
      runtime->execute(linked.module.entry(), &debugger, o.debug ? 1 : 0, o.topmost ? 1 : 0);
  watchdog.stop();
  runtime->shutdown();
  return runOutcome(result, debugger, o, frameTasks.shotFailed());
}
