// Start-up costs: linking a module the size of the game's, runtime strings against
// std::string, and whole kxrun runs of an empty module and of a window shown by one Flip beside
// a minimal SDL program that does the same.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "language/string_symbols.h"
#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "module_writer.h"
#include "runtime/linker.h"
#include "runtime/runtime.h"

extern char** environ;

namespace {

// About 300 symbols and 750 relocations, as in the game's module: calls to runtime commands
// and references to the module's own globals.
std::vector<uint8_t> gameSizedImage(const kx::RuntimeSymbols& runtime) {
  kxm::ModuleImage m;
  m.code.assign(15000, 0x90);
  for (int i = 0; i < 285; ++i) m.symbols.push_back({"_v" + std::to_string(i), uint32_t(i * 40)});
  std::vector<std::string> names;
  for (auto& [name, addr] : runtime) names.push_back(name);
  for (int i = 0; i < 443; ++i) {
    const std::string& name =
        i % 2 ? names[size_t(i) % names.size()] : m.symbols[size_t(i) % 285].name;
    m.relative.push_back({name, uint32_t(4 + i * 20)});
  }
  for (int i = 0; i < 314; ++i)
    m.absolute.push_back({m.symbols[size_t(i * 7) % 285].name, uint32_t(8 + i * 20)});
  return kxm::serialize(m);
}

void BM_LinkGameSizedModule(benchmark::State& state) {
  kx::RuntimeSymbols runtime = kx::runtimeSymbolTable(*runtimeGetRuntime());
  std::vector<uint8_t> image = gameSizedImage(runtime);
  for (auto _ : state) {
    kx::LinkResult r = kx::linkModule(image, runtime);
    if (!r.ok) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.module.code);
  }
}
// Every link keeps its code block for the process, so the run is bounded.
BENCHMARK(BM_LinkGameSizedModule)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_RuntimeStrings(benchmark::State& state) {
  kx::string_pool::start();
  for (auto _ : state) {
    kx::Str a = kx::makeString("score: ");
    kx::Str b = kx::strFromInt(12345);
    kx::Str c = kx::strConcat(a, b);
    benchmark::DoNotOptimize(c->value.data());
    kx::releaseString(c.get());
  }
  kx::string_pool::stop();
  kx::trackedFreeAll();
}
BENCHMARK(BM_RuntimeStrings);

void BM_StdStrings(benchmark::State& state) {
  for (auto _ : state) {
    auto* a = new std::string("score: ");
    auto* b = new std::string(std::to_string(12345));
    *a += *b;
    delete b;
    benchmark::DoNotOptimize(a->data());
    delete a;
  }
}
BENCHMARK(BM_StdStrings);

// The same with a number the compiler cannot see, as the runtime's conversion sees it: above,
// std::to_string of the constant is worked out at compile time.
void BM_StdStringsOfAnUnknownNumber(benchmark::State& state) {
  int n = 12345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n);
    auto* a = new std::string("score: ");
    auto* b = new std::string(std::to_string(n));
    *a += *b;
    delete b;
    benchmark::DoNotOptimize(a->data());
    delete a;
  }
}
BENCHMARK(BM_StdStringsOfAnUnknownNumber);

// Whole runs of kxrun on a module: args 0, the empty module; 1, a program that opens its
// 400 x 300 window with Graphics and shows it with one Flip, as the SDL program below does.
void BM_KxrunModule(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string kxrun = std::string(KX_BIN_DIR) + "/kxrun";
  std::string module =
      std::string(KX_MODULE_DIR) + (state.range(0) ? "/bench_window_flip.kxm" : "/rt_empty.kxm");
  char* argv[] = {kxrun.data(), module.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start kxrun");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("kxrun failed");
  }
}
BENCHMARK(BM_KxrunModule)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

// The yardstick: a minimal SDL program that opens a window, run whole the same way.
void BM_MinimalSdlProgram(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string program = std::string(KX_BIN_DIR) + "/sdl_minimal_window";
  char* argv[] = {program.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("it failed");
  }
}
BENCHMARK(BM_MinimalSdlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace
