// Gorvelle's figures. Play: kxrun runs the half-hour random walk of tests/game/fixtures
// (54,000 frames under virtual time, headless) on the shipped module, compiled by kxc from
// game/src/gorvelle.kx, and on the same game written in C (the yardstick; goal: within 1.1
// times); the time is the CPU the kxrun process used (user and system), start-up included.
// Compile: kxc run as a process on the game's source, gcc included (goal: under 0.3 s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program in `dir` with its output thrown away; the CPU seconds it used, or -1.
double cpuOf(const std::vector<std::string>& argv, const std::string& dir) {
  std::vector<std::string> full = {"/usr/bin/env", "-C", dir, "SDL_VIDEODRIVER=dummy",
                                   "SDL_AUDIODRIVER=dummy"};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const auto& a : full) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void playHalfAnHour(benchmark::State& state, const char* module) {
  const std::vector<std::string> argv = {
      std::string(KX_BIN_DIR) + "/kxrun",
      "--virtual-time",
      "--input",
      std::string(KX_SOURCE_DIR) + "/tests/game/fixtures/random_walk.txt",
      "--frames",
      "54000",
      std::string(KX_MODULE_DIR) + "/" + module + ".kxm"};
  for (auto _ : state) {
    const double cpu = cpuOf(argv, KX_BIN_DIR);  // the game's files are beside the tools
    if (cpu < 0) {
      state.SkipWithError("kxrun failed");
      break;
    }
    state.SetIterationTime(cpu);
  }
  state.SetItemsProcessed(state.iterations() * 54000);  // frames
}

void BM_PlayHalfAnHourC(benchmark::State& state) {
  playHalfAnHour(state, "gorvelle_c");
}
void BM_PlayHalfAnHourLanguage(benchmark::State& state) {
  playHalfAnHour(state, "gorvelle");
}
BENCHMARK(BM_PlayHalfAnHourC)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PlayHalfAnHourLanguage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The compile of the shipped module, as its build step does it; the time is the wall time,
// since kxc's work is shared with the gcc it starts.
void BM_CompileGorvelle(benchmark::State& state) {
  const std::string out = std::string(KX_BENCH_DIR) + "/gorvelle_bench.kxm";
  const std::vector<std::string> argv = {std::string(KX_BIN_DIR) + "/kxc",
                                         std::string(KX_SOURCE_DIR) + "/game/src/gorvelle.kx", "-o",
                                         out};
  for (auto _ : state) {
    if (cpuOf(argv, KX_BENCH_DIR) < 0) {
      state.SkipWithError("kxc failed");
      break;
    }
  }
}
BENCHMARK(BM_CompileGorvelle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
