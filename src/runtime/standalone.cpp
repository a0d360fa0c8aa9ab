// The stand-alone entry: the module in resource RCDATA 1111 is linked and run with a Debugger
// that shows errors in a message box; link failures end the process with -1.
#include "runtime/standalone.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system/message_box.h"
#include "platform/system/resources.h"
#include "runtime/linker.h"

namespace kx {
namespace {

class StandaloneDebugger final : public Debugger {
 public:
  void onRun() override {}
  void onStop() override {}
  void onStatement(int32_t, int32_t) override {}
  void onEnter(int32_t, int32_t, int32_t) override {}
  void onLeave() override {}
  void onEnd(const char*) override {}
  void onError(const char* text) override { platform::showMessageBox("Error!", text); }
  void onLog(const char*) override {}
  int32_t query() override { return 0; }
};

constexpr uint32_t kModuleResource = 1111;

}  // namespace

Debugger& standaloneDebugger() {
  static StandaloneDebugger debugger;
  return debugger;
}

void runStandalone(SymbolAdjuster adjust, int32_t windowFlags) {
  Runtime* runtime = runtimeGetRuntime();
  runtime->startup(nullptr);

  RuntimeSymbols symbols = runtimeSymbolTable(*runtime);
  if (adjust) adjust(symbols);
  auto image = platform::findResource(platform::kRcData, kModuleResource);
  LinkResult linked =
      image.empty() ? LinkResult{false, {}, kBadModuleMessage} : linkModule(image, symbols);
  if (!linked.ok) {
    platform::showMessageBox(nullptr, linked.error.c_str());
    std::exit(-1);
  }

  RunResult result = runtime->execute(linked.module.entry(), &standaloneDebugger(), 0, windowFlags);
  runtime->shutdown();
  if (result.startFailed) {
    // The box tells the player; the cause (no display, no audio device...) goes to stderr.
    std::fprintf(stderr, "%s: %s\n", result.error,
                 result.startCause ? result.startCause : "unknown cause");
    platform::showMessageBox(nullptr, result.error);
    std::exit(1);
  }
  std::exit(result.error ? 1 : 0);
}

}  // namespace kx

extern "C" __attribute__((visibility("hidden"))) void kxWinMain() {
  kx::runStandalone(nullptr);
}

// The entry's exported name contains '@', which C++ cannot spell: define it as an alias.
asm(".globl \"_kxWinMain@0\"\n"
    ".type \"_kxWinMain@0\", @function\n"
    ".set \"_kxWinMain@0\", kxWinMain\n");
