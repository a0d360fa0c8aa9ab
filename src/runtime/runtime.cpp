// The Runtime's operations: symbol enumeration over the registry, the run, and the requests
// that other threads post to the running program.
#include "runtime/runtime.h"

#include "runtime/libraries.h"
#include "runtime/program_host.h"
#include "runtime/run_frame.h"

namespace kx {

// Fills a symbol registry on demand for callers to walk and search, then passes a run to
// executeProgram with the instance that startup stored. Requests to a running program go through
// the host provider and are dropped while the matching hook is null.
int32_t Runtime::version() {
  return 142;
}

const char* Runtime::nextSymbol() {
  if (registry_.empty()) {
    const Register fill = [this](const char* text, void* handler) { registry_[text] = handler; };
    registerAllSymbols(fill);
    registerExtraSymbols(fill);
    cursor_ = registry_.begin();
  }
  // The clear makes the next call refill the registry and start again from its first symbol.
  if (cursor_ == registry_.end()) {
    registry_.clear();
    return nullptr;
  }
  return (cursor_++)->first;
}

// Keys compare by pointer, not by text, so pass the pointer nextSymbol returned, before the
// registry is cleared.
void* Runtime::findSymbol(const char* text) {
  auto it = registry_.find(text);
  return it == registry_.end() ? reinterpret_cast<void*>(intptr_t{-1}) : it->second;
}

void Runtime::startup(void* instance) {
  instance_ = instance;
}

void Runtime::shutdown() {
  registry_.clear();
}

RunResult Runtime::execute(void (*entry)(), Debugger* debugger, uint8_t debugFlag,
                           int32_t windowFlags) {
  return executeProgram(instance_, entry, debugger, debugFlag, windowFlags);
}

void Runtime::asyncStop() {
  if (hostProvider().post) hostProvider().post(kMsgPause);
}
void Runtime::asyncRun() {
  if (hostProvider().post) hostProvider().post(kMsgResume);
}
void Runtime::asyncEnd() {
  if (hostProvider().end) hostProvider().end();
}
void Runtime::setLogStream(void*) {}

}  // namespace kx
