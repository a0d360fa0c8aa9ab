// Fuzz target: bytes as a module image, through the linker and, when the link succeeds and the
// code block is that of a seed module, through a run in debug mode. Only the tables vary in a
// run, so the module's own code stays compiler-made (no system calls of its own), while
// mutated relocations and symbols send its calls anywhere. Commands that change files, start
// programs or wait are left out of the symbol table. Seeds: the images in KX_MODULE_CORPUS.
#include <cstddef>
#include <cstdint>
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

class QuietDebugger final : public kx::Debugger {
 public:
  void onRun() override {}
  void onStop() override {}
  void onStatement(int32_t, int32_t) override {}
  void onEnter(int32_t, int32_t, int32_t) override {}
  void onLeave() override {}
  void onEnd(const char*) override {}
  void onError(const char*) override {}
  void onLog(const char*) override {}
  int32_t query() override { return 0; }
};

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
  QuietDebugger debugger;
  runtimeGetRuntime()->execute(linked.module.entry(), &debugger, 1, 0);
  kx::releaseModule(linked.module);
  return 0;
}
