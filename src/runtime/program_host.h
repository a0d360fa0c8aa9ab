// What the runtime needs of whoever hosts a program run: the message pump, the ended flag and
// the reports to the Debugger. The host layer implements it and installs, once per process,
// how a run's host is made and destroyed and how other threads reach it.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

class Debugger;

// Private messages posted to the host window.
constexpr int kMsgPause = 1025;
constexpr int kMsgResume = 1026;
constexpr int kMsgWake = 1027;

class ProgramHost {
 public:
  // Processes pending window messages (sleeps inside while the program is paused).
  virtual void pump() = 0;
  // True once the program should end quietly at its next check.
  virtual bool ended() const = 0;
  // Reports a runtime error or the program's end to the Debugger (once; later reports are
  // dropped) and marks the program as ended.
  virtual void reportError(const char* text) = 0;
  virtual void reportEnd(const char* text) = 0;

 protected:
  ~ProgramHost() = default;
};

// How the runtime creates the host of a run and reaches it from other threads.
struct HostProvider {
  // Null when a host exists already or cannot be made (cause says why).
  ProgramHost* (*create)(void* instance, Debugger* debugger, int32_t windowFlags,
                         std::string& cause) = nullptr;
  void (*destroy)(ProgramHost* host) = nullptr;
  // Posts a private message to the current host's window; nothing without a host.
  void (*post)(int message) = nullptr;
  // Detaches the Debugger and ends the current program quietly; nothing without a host.
  void (*end)() = nullptr;
};

void setHostProvider(const HostProvider& provider);
const HostProvider& hostProvider();

}  // namespace kx
