// Fuzz target: bytes as a module image, through the linker and, when the link succeeds and the
// code block is that of a seed module, through a run in debug mode. Only the tables vary in a
// run, so the module's own code stays compiler-made (no system calls of its own), while
// mutated relocations and symbols send its calls anywhere. Commands that change files, start
// programs or wait are left out of the symbol table. Seeds: the images in KX_MODULE_CORPUS.
//
// The link runs in the fuzzing process (its coverage guides the mutations); the run goes to a
// child process, as a program runs alone in its own process: a hostile run may leave the
// runtime's records in any state, and the next input must not start from them. The child must
// end by its own exit (its program ended, or ended in a runtime error), never by a signal or a
// sanitizer's report, and once the program has ended (its end or error reported) its libraries
// must stop within the limit. A program still running at the limit is an endless program, which
// a hostile module may well be: it is ended and not counted as a finding.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/linker.h"
#include "runtime/runtime.h"

namespace {

// Says nothing, except one byte on `ended` when the program's end or error is reported: from
// then on the libraries are stopping.
class QuietDebugger final : public kx::Debugger {
 public:
  explicit QuietDebugger(int ended) : ended_(ended) {}
  void onRun() override {}
  void onStop() override {}
  void onStatement(int32_t, int32_t) override {}
  void onEnter(int32_t, int32_t, int32_t) override {}
  void onLeave() override {}
  void onEnd(const char*) override { tell(); }
  void onError(const char*) override { tell(); }
  void onLog(const char*) override {}
  int32_t query() override { return 0; }

 private:
  void tell() {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(ended_, &byte, 1);
  }
  int ended_;
};

constexpr auto kRunLimit = std::chrono::seconds(10);

// Runs the linked module in a child process and aborts (a finding) if the child died by a
// signal, exited with another status, or did not stop within the limit after the program ended.
void runInChild(const kx::LinkedModule& module) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) std::abort();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(pipeEnds[0]);
    QuietDebugger debugger(pipeEnds[1]);
    runtimeGetRuntime()->execute(module.entry(), &debugger, 1, 0);
    _exit(0);  // a sanitizer's report exits with another status
  }
  close(pipeEnds[1]);
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    char byte;
    if (!ended && read(pipeEnds[0], &byte, 1) == 1) {
      ended = true;
      deadline = std::chrono::steady_clock::now() + kRunLimit;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(pipeEnds[0]);
      if (ended) {
        std::fprintf(stderr, "the libraries did not stop within %lld s of the program's end\n",
                     static_cast<long long>(kRunLimit.count()));
        std::abort();
      }
      return;  // an endless program
    }
    usleep(1000);
  }
  close(pipeEnds[0]);
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "the run ended by signal %d\n", WTERMSIG(status));
    std::abort();
  }
  if (WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run exited with status %d\n", WEXITSTATUS(status));
    std::abort();
  }
}

// The runtime's symbols less those whose commands reach outside the process or wait.
kx::RuntimeSymbols fuzzSymbols() {
  static const std::set<std::string> leftOut = {
      "_fexecfile",   "_fdelay",     "_fwaittimer",  "_fvwait",      "_fflip",
      "_fwritefile",  "_fopenfile",  "_fcopyfile",   "_fdeletefile", "_fdeletedir",
      "_fcreatedir",  "_fchangedir", "_fsaveimage",  "_fsavebuffer", "_fwritebyte",
      "_fwriteshort", "_fwriteint",  "_fwritefloat", "_fwriteline",  "_fwritestring"};
  kx::RuntimeSymbols all = kx::runtimeSymbolTable(*runtimeGetRuntime());
  for (const std::string& name : leftOut) all.erase(name);
  return all;
}

// The code blocks of the seed images.
std::set<std::string> seedCode() {
  std::set<std::string> code;
  for (const auto& entry : std::filesystem::directory_iterator(KX_MODULE_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() < 4) continue;
    uint32_t size;
    std::memcpy(&size, bytes.data(), 4);
    if (bytes.size() - 4 < size) continue;
    code.emplace(reinterpret_cast<const char*>(bytes.data()) + 4, size);
  }
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kx::RuntimeSymbols symbols = fuzzSymbols();
  static const std::set<std::string> seeds = seedCode();
  kx::LinkResult linked = kx::linkModule(std::span<const uint8_t>(data, size), symbols);
  if (!linked.ok) return 0;
  const uint32_t codeSize = linked.module.codeSize;
  if (!seeds.count(std::string(reinterpret_cast<const char*>(data) + 4, codeSize))) {
    kx::releaseModule(linked.module);
    return 0;
  }
  runInChild(linked.module);
  kx::releaseModule(linked.module);
  return 0;
}
