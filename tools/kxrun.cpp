// kxrun: a development host. Links a module image file against the runtime and runs it with a
// console Debugger that prints every report to standard error as one line. For testing games it
// runs in virtual time, ends after a number of frames, saves frames as PNG files, prints module
// globals after every frame, and records a run or replays one (see usage()).
// --cd-device plays CD audio from PATH, a drive or a CUE sheet image, instead of the default
// drive.
// Exit status: 0 after a normal end or End, 1 after a runtime error, a failed start or a replay
// that could not go on, 255 when the module cannot be read or linked or an option is wrong.
// SIGINT/SIGTERM end the program at its next wait; a second one, or 3 seconds without an end,
// ends the process at once by that signal. SIGUSR1 pauses the program and SIGUSR2 resumes it.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/host_system.h"
#include "input_script.h"
#include "language/objects.h"
#include "platform/audio/audio_kit.h"
#include "platform/files/whole_file.h"
#include "platform/images/png_writer.h"
#include "platform/input/input_platform.h"
#include "platform/system/clock.h"
#include "platform/system/outside_world.h"
#include "platform/video/window.h"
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
  std::fprintf(
      stderr,
      "usage: kxrun [options] MODULE.kxm\n"
      "  --debug             debug mode (handle checks, windowed Graphics 0)\n"
      "  --topmost           the window stays on top\n"
      "  --trace             report statements, entries and leaves\n"
      "  --symbols           list the runtime's symbols\n"
      "  --cd-device PATH    play CD audio from a drive or a CUE sheet image\n"
      "  --virtual-time      time moves only while the program waits: same run every time\n"
      "  --frames N          end after the Nth presented frame, as if the window closed\n"
      "  --screenshot LIST   save frames such as 1,30,100-110 as frame-NNNNNN.png\n"
      "  --shots DIR         where --screenshot saves (default: current folder)\n"
      "  --watch LIST        after every frame print 'frame N NAME=VALUE ...' for module\n"
      "                      globals _vNAME (32-bit integers), #TYPE (live objects of\n"
      "                      type _tTYPE), TYPE.N (field N, from 0, of each live object\n"
      "                      of _tTYPE, comma-separated), $strings (live runtime strings)\n"
      "                      and $objects (live objects of every type)\n"
      "  --input FILE        scripted input: a line 'TIME EVENT ...' for each key, mouse,\n"
      "                      joystick or close event, TIME in ms since the start\n"
      "  --record FILE       record everything the run reads from outside\n"
      "  --replay FILE       replay a recording at full speed\n"
      "  --replay-pace       replay at the recorded pace\n");
}

// Frame numbers such as 1,30,100-110.
bool parseFrameList(const std::string& text, std::vector<std::pair<uint64_t, uint64_t>>& out) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t dash = item.find('-');
    auto number = [](const std::string& t, uint64_t& v) {
      if (t.empty() || t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos)
        return false;
      v = std::stoull(t);
      return v > 0;
    };
    uint64_t a = 0, b = 0;
    if (dash == std::string::npos) {
      if (!number(item, a)) return false;
      b = a;
    } else if (!number(item.substr(0, dash), a) || !number(item.substr(dash + 1), b) || b < a) {
      return false;
    }
    out.emplace_back(a, b);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return !out.empty();
}

// One watched value: a module global read as a 32-bit integer, the live objects of a type, one
// field of each live object of a type, or a count the runtime keeps.
struct Watch {
  enum class Kind { Global, Count, Field, Strings, Objects };
  std::string name;
  Kind kind = Kind::Global;
  const int32_t* global = nullptr;
  const kx::TypeDesc* type = nullptr;
  int32_t field = 0;
};

int32_t liveObjects(const kx::TypeDesc* type) {
  int32_t n = 0;
  for (const kx::ObjRecord* r = type->used.next.get(); r && !r->isHead(); r = r->next.get())
    if (r->live()) ++n;
  return n;
}

// The field of every live object in list order, as "v1,v2,..." (empty without objects).
std::string fieldValues(const kx::TypeDesc* type, int32_t field) {
  std::string out;
  const bool real = const_cast<kx::TypeDesc*>(type)->codes()[field] == kx::kFieldFloat;
  for (kx::ObjRecord* r = type->used.next.get(); r && !r->isHead(); r = r->next.get()) {
    if (!r->live()) continue;
    const uint32_t word = r->fieldWords()[field];
    if (!out.empty()) out += ',';
    if (real) {
      float x;
      std::memcpy(&x, &word, sizeof x);
      char text[32];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
      out += text;
    } else {
      out += std::to_string(static_cast<int32_t>(word));
    }
  }
  return out;
}

std::string watchValue(const Watch& w) {
  switch (w.kind) {
    case Watch::Kind::Global:
      return std::to_string(*w.global);
    case Watch::Kind::Count:
      return std::to_string(liveObjects(w.type));
    case Watch::Kind::Field:
      return fieldValues(w.type, w.field);
    case Watch::Kind::Strings:
      return std::to_string(kx::string_pool::liveCount());
    case Watch::Kind::Objects:
      return std::to_string(kx::object_counts::active());
  }
  return {};
}

// The type descriptor _tNAME of the module, or null.
const kx::TypeDesc* findType(const std::string& name, const kx::LinkedModule& m) {
  auto it = m.symbols.find("_t" + name);
  if (name.empty() || it == m.symbols.end() || it->second + sizeof(kx::TypeDesc) > m.codeSize)
    return nullptr;
  return reinterpret_cast<const kx::TypeDesc*>(m.code + it->second);
}

// Resolves one watched name in the linked module; false when the module has no such value.
bool resolveWatch(const std::string& name, const kx::LinkedModule& m, Watch& w) {
  w.name = name;
  if (name == "$strings" || name == "$objects") {
    w.kind = name == "$strings" ? Watch::Kind::Strings : Watch::Kind::Objects;
    return true;
  }
  if (!name.empty() && name[0] == '#') {
    w.kind = Watch::Kind::Count;
    w.type = findType(name.substr(1), m);
    return w.type != nullptr;
  }
  if (size_t dot = name.find('.'); dot != std::string::npos) {
    const std::string number = name.substr(dot + 1);
    if (number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != std::string::npos)
      return false;
    w.kind = Watch::Kind::Field;
    w.type = findType(name.substr(0, dot), m);
    w.field = std::stoi(number);
    if (!w.type || static_cast<uint64_t>(w.field) >= w.type->fieldWordCount()) return false;
    // The field codes follow the descriptor: they must lie inside the module too.
    const auto* codesEnd =
        reinterpret_cast<const uint8_t*>(w.type) + sizeof(kx::TypeDesc) + 4u * (w.field + 1u);
    if (codesEnd > m.code + m.codeSize) return false;
    const int32_t code = const_cast<kx::TypeDesc*>(w.type)->codes()[w.field];
    return code == kx::kFieldInt || code == kx::kFieldFloat;
  }
  auto it = m.symbols.find("_v" + name);
  if (name.empty() || it == m.symbols.end() || it->second + 4 > m.codeSize) return false;
  w.kind = Watch::Kind::Global;
  w.global = reinterpret_cast<const int32_t*>(m.code + it->second);
  return true;
}

// Resolves every watched name; false with the first unknown one.
bool resolveWatches(const std::string& list, const kx::LinkedModule& m, std::vector<Watch>& out,
                    std::string& unknown) {
  size_t at = 0;
  while (true) {
    size_t comma = list.find(',', at);
    std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    Watch w;
    if (!resolveWatch(name, m, w)) {
      unknown = name;
      return false;
    }
    out.push_back(w);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

// Posts the scripted events that have fallen due, at the start of each pump, through the window's
// own event queue: keys as the SDL scancodes the input layer maps back to the same key codes,
// mouse positions from canvas to window pixels through the display's placement of the canvas.
// Full screen counts relative motion in canvas pixels from where the mouse was when the display
// took it (0,0): a move there carries the step from the last scripted position. Joystick lines
// set the scripted joysticks' state.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<kxrun::ScriptEvent> events) : events_(std::move(events)) {}
  bool empty() const { return events_.empty(); }

  void pump() {
    if (next_ >= events_.size()) return;
    const auto now = kx::platform::untapedNow();
    if (!started_) {
      started_ = true;
      start_ = now;
    }
    const int64_t elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    while (next_ < events_.size() && events_[next_].time <= elapsedMs) post(events_[next_++]);
  }

 private:
  void post(const kxrun::ScriptEvent& e) {
    using K = kxrun::ScriptEvent::Kind;
    switch (e.kind) {
      case K::KeyDown:
      case K::KeyUp:
        kx::platform::postKey(kx::platform::input::scancodeForKeyCode(e.a), e.kind == K::KeyDown);
        break;
      case K::MouseMove: {
        kx::CanvasPlacement p;
        int x = e.a, y = e.b;
        if (kx::host().canvasPlacement(p) && p.canvasWidth > 0 && p.canvasHeight > 0) {
          // The client pixel whose canvas pixel is (x, y): the first one at or after it.
          x = p.x +
              static_cast<int>((static_cast<int64_t>(x) * p.w + p.canvasWidth - 1) / p.canvasWidth);
          y = p.y + static_cast<int>((static_cast<int64_t>(y) * p.h + p.canvasHeight - 1) /
                                     p.canvasHeight);
        }
        if (kx::host().displayState() == kx::DisplayState::FullScreen) {
          if (!fullScreen_) fullScreen_ = true, lastX_ = lastY_ = 0;
          kx::platform::postMouseMotion(x, y, e.a - lastX_, e.b - lastY_);
        } else {
          fullScreen_ = false;
          kx::platform::postMouseMove(x, y);
        }
        lastX_ = e.a;
        lastY_ = e.b;
        break;
      }
      case K::MouseDown:
      case K::MouseUp:
        kx::platform::postMouseButton(e.a, e.kind == K::MouseDown);
        break;
      case K::Close:
        kx::platform::postCloseRequest();
        break;
      case K::JoyAxis:
        kx::platform::input::setScriptedJoystickAxis(e.a, e.b, e.value);
        break;
      case K::JoyDown:
      case K::JoyUp:
        kx::platform::input::setScriptedJoystickButton(e.a, e.b, e.kind == K::JoyDown);
        break;
    }
  }

  std::vector<kxrun::ScriptEvent> events_;
  size_t next_ = 0;
  bool fullScreen_ = false;  // the last move went to a full-screen display
  int lastX_ = 0, lastY_ = 0;
  bool started_ = false;
  kx::platform::ClockSource::Time start_{};
};

std::string frameFile(const std::string& dir, uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
  return dir.empty() ? name : dir + "/" + name;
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
  bool virtualTime = false, replayPace = false;
  uint64_t frames = 0;
  std::vector<std::pair<uint64_t, uint64_t>> shots;
  std::string module, shotDir, watchList, recordFile, replayFile, inputFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--debug") {
      debug = true;
    } else if (a == "--topmost") {
      topmost = true;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "--symbols") {
      symbols = true;
    } else if (a == "--virtual-time") {
      virtualTime = true;
    } else if (a == "--replay-pace") {
      replayPace = true;
    } else if (a == "--frames") {
      if (!value(v) || v.empty() || v.size() > 12 ||
          v.find_first_not_of("0123456789") != std::string::npos ||
          (frames = std::stoull(v)) == 0) {
        std::fprintf(stderr, "kxrun: --frames needs a frame count of 1 or more\n");
        return 255;
      }
    } else if (a == "--screenshot") {
      if (!value(v) || !parseFrameList(v, shots)) {
        std::fprintf(stderr, "kxrun: --screenshot needs frame numbers such as 1,30,100-110\n");
        return 255;
      }
    } else if (a == "--shots") {
      if (!value(shotDir)) return usage(), 255;
    } else if (a == "--watch") {
      if (!value(watchList)) return usage(), 255;
    } else if (a == "--record") {
      if (!value(recordFile)) return usage(), 255;
    } else if (a == "--replay") {
      if (!value(replayFile)) return usage(), 255;
    } else if (a == "--input") {
      if (!value(inputFile)) return usage(), 255;
    } else if (a == "--cd-device" && i + 1 < argc) {
      kx::platform::AudioKit::setCdDevice(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      return usage(), 0;
    } else if (!a.empty() && a[0] == '-') {
      return usage(), 255;
    } else if (module.empty()) {
      module = a;
    } else {
      return usage(), 255;
    }
  }
  if (!recordFile.empty() && !replayFile.empty()) {
    std::fprintf(stderr, "kxrun: --record and --replay cannot go together\n");
    return 255;
  }
  if (!inputFile.empty() && !replayFile.empty()) {
    std::fprintf(stderr, "kxrun: --input cannot go with --replay: a replay's input is recorded\n");
    return 255;
  }
  std::vector<kxrun::ScriptEvent> script;
  if (!inputFile.empty()) {
    std::ifstream in(inputFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kxrun: cannot read %s: %s\n", inputFile.c_str(), std::strerror(errno));
      return 255;
    }
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string error;
    if (!kxrun::parseInputScript(inputFile, text, script, error)) {
      std::fprintf(stderr, "kxrun: %s\n", error.c_str());
      return 255;
    }
    // Joystick lines: scripted joysticks on ports 0 up to the highest port named.
    int joysticks = 0;
    for (const kxrun::ScriptEvent& e : script) {
      using K = kxrun::ScriptEvent::Kind;
      if (e.kind == K::JoyAxis || e.kind == K::JoyDown || e.kind == K::JoyUp)
        joysticks = std::max(joysticks, e.a + 1);
    }
    kx::platform::input::useScriptedJoysticks(joysticks);
  }
  if (replayPace && replayFile.empty()) {
    std::fprintf(stderr, "kxrun: --replay-pace needs --replay\n");
    return 255;
  }
  kx::Runtime* runtime = runtimeGetRuntime();
  if (symbols) {
    listSymbols(*runtime);
    if (module.empty()) return 0;
  }
  if (module.empty()) return usage(), 255;

  std::vector<uint8_t> image;
  if (!kx::platform::readWholeFile(module, image)) {
    std::fprintf(stderr, "kxrun: cannot read %s: %s\n", module.c_str(), std::strerror(errno));
    return 255;
  }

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
  std::vector<Watch> watches;
  if (!watchList.empty()) {
    std::string unknown;
    if (!resolveWatches(watchList, linked.module, watches, unknown)) {
      const char* what = unknown.empty()                          ? "global "
                         : unknown[0] == '#'                      ? "type "
                         : unknown.find('.') != std::string::npos ? "number field "
                                                                  : "global ";
      std::fprintf(stderr, "kxrun: --watch: the module defines no %s%s\n", what,
                   unknown.empty() ? "(empty name)" : unknown.c_str());
      return 255;
    }
  }

  // The clock first, then the recording or replay around it.
  const uint64_t hash = kx::platform::moduleHash(image);
  std::string error;
  if (virtualTime) kx::platform::installClock(std::make_unique<kx::platform::VirtualClock>());
  if (!recordFile.empty() && !kx::platform::startRecording(recordFile, hash, virtualTime, error)) {
    std::fprintf(stderr, "kxrun: --record: %s\n", error.c_str());
    return 255;
  }
  if (!replayFile.empty() && !kx::platform::startReplay(replayFile, hash, replayPace, error)) {
    std::fprintf(stderr, "kxrun: cannot replay %s: %s\n", replayFile.c_str(), error.c_str());
    return 1;
  }

  bool shotFailed = false;
  kx::HostSystem::setFrameObserver([&](uint64_t n, const kx::platform::Surface& shown) {
    for (auto [from, to] : shots) {
      if (n < from || n > to) continue;
      std::string cause;
      if (!kx::platform::writePng(frameFile(shotDir, n), shown, cause) && !shotFailed) {
        std::fprintf(stderr, "kxrun: --screenshot: %s\n", cause.c_str());
        shotFailed = true;
      }
      break;
    }
    if (!watches.empty()) {
      std::string line = "frame " + std::to_string(n);
      for (const Watch& w : watches) line += " " + w.name + "=" + watchValue(w);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    if (frames != 0 && n == frames) {
      kx::host().requestClose();
      // A replay takes its events from the recording, so the close request is also given
      // straight to the run.
      if (kx::platform::replaying()) runtimeGetRuntime()->asyncEnd();
    }
  });

  ScriptPlayer player(std::move(script));
  if (!player.empty()) kx::HostSystem::setPumpHook([&player] { player.pump(); });

  ConsoleDebugger debugger(trace);
  kx::RunResult result =
      runtime->execute(linked.module.entry(), &debugger, debug ? 1 : 0, topmost ? 1 : 0);
  runtime->shutdown();
  std::string why;
  const bool replayFailed = kx::platform::outsideFailed(why);
  if (!kx::platform::finishOutsideWorld(error)) {
    std::fprintf(stderr, "kxrun: --record: %s\n", error.c_str());
    return 1;
  }
  if (replayFailed) {
    std::fprintf(stderr, "kxrun: replay of %s stopped: %s\n", replayFile.c_str(), why.c_str());
    return 1;
  }
  if (result.startFailed) {
    std::fprintf(stderr, "kxrun: %s: %s\n", result.error,
                 result.startCause ? result.startCause : "unknown cause");
    return 1;
  }
  // An error after the Debugger had its one report (a fault while the libraries stopped) reached
  // nobody: name it here.
  if (result.error && !debugger.errorShown()) std::fprintf(stderr, "kxrun: %s\n", result.error);
  return result.error || shotFailed ? 1 : 0;
}
