// The system texts: ending and stopping, the window title, user runtime errors, running other
// programs, waiting, the clock, timers, the debug log and the debug hooks.
#include <cstring>

#include "host/host_system.h"
#include "host/system_commands.h"
#include "host/timer.h"
#include "language/strings.h"
#include "runtime/errors.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

// Turns program commands into calls on host(): a handler takes its string arguments over, makes
// the call and passes any result back as a plain value. Handlers that stop, wait or start another
// program also call endIfEnded, so the program does not carry on once the host is marked ended.
char gErrorBuffer[256];

void cmdEnd() {
  quietEnd();
}

void cmdStop() {
  host().stopProgram();
  endIfEnded();
}

void cmdAppTitle(Str title) {
  host().setTitle(takeString(title).c_str());
}

void cmdRuntimeError(Str message) {
  std::string text = takeString(message);
  // One byte is kept for the terminator: a 300-byte message is cut to 255 and the zero lands at
  // index 255.
  size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(gErrorBuffer, text.data(), n);
  gErrorBuffer[n] = 0;
  runtimeError(gErrorBuffer);
}

void cmdExecFile(Str command) {
  std::string text = takeString(command);
  // The argument is taken before this check, and an ended program starts nothing.
  endIfEnded();
  host().execFile(text);
}

void cmdDelay(int32_t ms) {
  host().delay(ms);
  endIfEnded();
}

int32_t cmdMilliSecs() {
  // From 2147483648 ms on, the program reads a negative number.
  return static_cast<int32_t>(host().milliSecs());
}

int32_t cmdCreateTimer(int32_t hertz) {
  return handleOf(host().createTimer(hertz));
}

int32_t cmdWaitTimer(int32_t timer) {
  // A dead handle raises its error in checked, before any wait starts.
  int32_t n = host().waitTimer(&host().timers().checked(timer));
  endIfEnded();
  return n;
}

void cmdFreeTimer(int32_t timer) {
  host().freeTimer(fromHandle<Timer>(timer));
}

void cmdDebugLog(Str text) {
  host().reportLog(takeString(text).c_str());
}

void cmdDebugStmt(int32_t a, int32_t b) {
  host().reportStatement(a, b);
  endIfEnded();
}

void cmdDebugEnter(int32_t a, int32_t b, int32_t c) {
  host().reportEnter(a, b, c);
}

void cmdDebugLeave() {
  host().reportLeave();
}

}  // namespace

void linkSystemCommands(const Register& reg) {
  // A leading % goes with handlers that return an integer; $ and % before a name mark text and
  // integer parameters.
  reg("End", KX_HANDLER(cmdEnd));
  reg("Stop", KX_HANDLER(cmdStop));
  reg("AppTitle$title", KX_HANDLER(cmdAppTitle));
  reg("RuntimeError$message", KX_HANDLER(cmdRuntimeError));
  reg("ExecFile$command", KX_HANDLER(cmdExecFile));
  reg("Delay%millisecs", KX_HANDLER(cmdDelay));
  reg("%MilliSecs", KX_HANDLER(cmdMilliSecs));
  reg("%CreateTimer%hertz", KX_HANDLER(cmdCreateTimer));
  reg("%WaitTimer%timer", KX_HANDLER(cmdWaitTimer));
  reg("FreeTimer%timer", KX_HANDLER(cmdFreeTimer));
  reg("DebugLog$text", KX_HANDLER(cmdDebugLog));
  reg("_kxDebugStmt", KX_HANDLER(cmdDebugStmt));
  reg("_kxDebugEnter", KX_HANDLER(cmdDebugEnter));
  reg("_kxDebugLeave", KX_HANDLER(cmdDebugLeave));
}

}  // namespace kx
