// The compiler's figures. Compile: kxc run as a process on a generated program of about 1,000
// and 20,000 lines (goals: under 0.3 s and under 4 s), gcc included. Frame: one frame of
// bench/compiler/frame.kx compiled by kxc against the same frame of frame.c, written by hand
// in C as the game is (goal: within 1.1 times), in real time since the program runs on a
// thread of its own; items_per_second is frames per second, and
// both runs must log the same result.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/linker.h"
#include "runtime/runtime.h"

extern char** environ;

namespace {

// A program of about `lines` lines in the usual shapes: types, globals, an array, functions
// with loops, conditions, objects, strings and Select, each called from the main program.
std::string generatedProgram(int lines) {
  std::string p =
      "; generated\nType Thing\n  Field x#, y#, n, name$\nEnd Type\n"
      "Global total, best#, title$ = \"bench\"\nDim grid(31, 31)\n";
  int count = 6;
  for (int fn = 1; count < lines; ++fn) {
    std::string f = std::to_string(fn);
    p += "Function Work" + f + "(a, b# = 1.5, s$ = \"x\")\n  Local i, t.Thing, acc# = 0\n";
    count += 2;
    for (int k = 0; k < 8; ++k) {
      std::string K = std::to_string(k);
      p += "  For i = 0 To 31\n"
           "    grid(i, (i + " +
           K + ") Mod 32) = grid(i, " + K + ") + a * " + K +
           " - i / (b + 1)\n"
           "    If grid(i, " +
           K + ") > " + std::to_string(k * 10) + " Then acc = acc + Sqr(i) * b Else acc = acc - " +
           K +
           ".5\n"
           "  Next\n"
           "  t = New Thing : t\\x = acc : t\\n = a + " +
           K + " : t\\name = s$ + \"" + K +
           "\" + t\\n\n"
           "  Select t\\n Mod 3\n    Case 0 : total = total + 1\n"
           "    Case 1 : best = best + t\\x\n    Default : title$ = Left(t\\name, 3)\n"
           "  End Select\n";
      count += 10;
    }
    p += "  For t = Each Thing\n    If t\\n > a Then Delete t\n  Next\n  Return acc + a\n"
         "End Function\ntotal = total + Work" +
         f + "(" + f + ", 2.5, \"w\")\n";
    count += 6;
  }
  return p;
}

int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Compile(benchmark::State& state) {
  std::string base = std::string(KX_BENCH_DIR) + "/compile_" + std::to_string(state.range(0));
  std::ofstream(base + ".kx") << generatedProgram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (run({std::string(KX_BIN_DIR) + "/kxc", base + ".kx", "-o", base + ".kxm"}) != 0) {
      state.SkipWithError("kxc failed");
      break;
    }
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Compile)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

class QuietDebugger final : public kx::Debugger {
 public:
  void onRun() override {}
  void onStop() override {}
  void onStatement(int32_t, int32_t) override {}
  void onEnter(int32_t, int32_t, int32_t) override {}
  void onLeave() override {}
  void onEnd(const char*) override {}
  void onError(const char* text) override { error = text; }
  void onLog(const char* text) override { log = text; }
  int32_t query() override { return 0; }
  std::string log, error;
};

constexpr int kFrames = 40000;  // as frame.kx and frame.c run them
std::string gLogs[2];

void runFrames(benchmark::State& state, const char* module, std::string& log) {
  std::ifstream f(std::string(KX_MODULE_DIR) + "/" + module, std::ios::binary);
  std::vector<uint8_t> image(std::istreambuf_iterator<char>(f), {});
  kx::Runtime* rt = runtimeGetRuntime();
  kx::RuntimeSymbols symbols = kx::runtimeSymbolTable(*rt);
  for (auto _ : state) {
    // A module runs once: each pass links a fresh copy.
    kx::LinkResult linked = kx::linkModule(image, symbols);
    if (!linked.ok) {
      state.SkipWithError("link failed");
      break;
    }
    QuietDebugger d;
    kx::RunResult r = rt->execute(linked.module.entry(), &d, 0, 0);
    kx::releaseModule(linked.module);
    if (r.error) {
      state.SkipWithError(r.error);
      break;
    }
    log = d.log;
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel(log);
}

void BM_FrameHandWrittenC(benchmark::State& state) {
  runFrames(state, "frame_c.kxm", gLogs[0]);
}
void BM_FrameCompiled(benchmark::State& state) {
  runFrames(state, "frame_kx.kxm", gLogs[1]);
  if (!gLogs[0].empty() && gLogs[0] != gLogs[1])
    state.SkipWithError("the compiled program's result differs from the C program's");
}
BENCHMARK(BM_FrameHandWrittenC)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_FrameCompiled)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  runtimeGetRuntime()->startup(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  runtimeGetRuntime()->shutdown();
  return 0;
}
