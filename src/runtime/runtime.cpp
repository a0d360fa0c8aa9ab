#include "runtime/runtime.h"

#include "host/host_system.h"
#include "runtime/libraries.h"
#include "runtime/run_frame.h"

namespace kx {
namespace {

class TheRuntime final : public Runtime {};

}  // namespace

int32_t Runtime::version() { return 142; }

const char* Runtime::nextSymbol() {
  if (registry_.empty()) {
    registerAllSymbols([this](const char* text, void* handler) { registry_[text] = handler; });
    cursor_ = registry_.begin();
  }
  if (cursor_ == registry_.end()) {
    registry_.clear();
    return nullptr;
  }
  return (cursor_++)->first;
}

void* Runtime::findSymbol(const char* text) {
  auto it = registry_.find(text);
  return it == registry_.end() ? reinterpret_cast<void*>(intptr_t{-1}) : it->second;
}

void Runtime::startup(void* instance) { instance_ = instance; }

void Runtime::shutdown() { registry_.clear(); }

RunResult Runtime::execute(void (*entry)(), Debugger* debugger, uint8_t debugFlag,
                           int32_t windowFlags) {
  return executeProgram(instance_, entry, debugger, debugFlag, windowFlags);
}

void Runtime::asyncStop() { HostSystem::asyncPost(kMsgPause); }
void Runtime::asyncRun() { HostSystem::asyncPost(kMsgResume); }
void Runtime::asyncEnd() { HostSystem::asyncEnd(); }
void Runtime::setLogStream(void*) {}

}  // namespace kx

extern "C" __attribute__((visibility("default"))) kx::Runtime* runtimeGetRuntime() {
  static kx::TheRuntime runtime;
  return &runtime;
}
