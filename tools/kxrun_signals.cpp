// kxrun's signal thread. The signals stay blocked everywhere and are taken with sigwait, so that
// no handler runs inside the program or the runtime.
#include "kxrun_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "runtime/runtime.h"

namespace kxrun {
namespace {

std::atomic<bool> gPaused{false};

// Ends the process at once by sig, with the status a shell reports for it.
[[noreturn]] void dieBy(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  raise(sig);  // pending while blocked: delivered, and fatal, once unblocked
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + sig);  // not reached
}

// SIGINT and SIGTERM set the program's ended flag; a program that never waits does not see it,
// so a second one, or the grace period passing, ends the process.
void* signalThread(void* p) {
  auto* set = static_cast<sigset_t*>(p);
  kx::Runtime* runtime = runtimeGetRuntime();
  constexpr time_t kGraceSeconds = 3;
  int ending = 0;  // the first ending signal, once one came
  timespec deadline{};
  while (true) {
    int sig = 0;
    if (ending) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
      if (left.tv_nsec < 0) left.tv_sec -= 1, left.tv_nsec += 1000000000;
      if (left.tv_sec < 0) dieBy(ending);
      sig = sigtimedwait(set, nullptr, &left);
      if (sig < 0) {
        if (errno == EAGAIN) dieBy(ending);
        continue;
      }
    } else if (sigwait(set, &sig) != 0) {
      continue;
    }
    if (sig == SIGINT || sig == SIGTERM) {
      if (ending) dieBy(sig);
      ending = sig;
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      deadline.tv_sec += kGraceSeconds;
      runtime->asyncEnd();
    } else if (sig == SIGUSR1) {
      gPaused = true;
      runtime->asyncStop();
    } else if (sig == SIGUSR2) {
      gPaused = false;
      runtime->asyncRun();
    }
  }
  return nullptr;
}

}  // namespace

void startSignalThread() {
  static sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t th;
  pthread_create(&th, nullptr, signalThread, &set);
  pthread_detach(th);
}

bool pausedBySignal() {
  return gPaused.load();
}

}  // namespace kxrun
