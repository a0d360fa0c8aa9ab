// The run frame: a program runs on its own thread and low stack with the program's floating-point
// settings; synchronous faults on that thread become runtime errors, the libraries start before
// the entry is called and stop after it, under the same fault translation.
#include "runtime/run_frame.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/libraries.h"
#include "runtime/low_arena.h"
#include "runtime/program_host.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

constexpr size_t kStackBytes = 8u << 20;
constexpr size_t kGuardBytes = 1u << 20;
constexpr size_t kAltStackBytes = 64u << 10;

// The one jump target of a run. Only the program thread uses it, while a run is active.
sigjmp_buf gFrame;
volatile sig_atomic_t gFrameArmed = 0;
const char* volatile gUnwindMessage = nullptr;
const char* volatile gFaultMessage = nullptr;
thread_local bool tProgramThread = false;
char* gGuardLow = nullptr;
char* gGuardHigh = nullptr;

struct sigaction gPrevious[NSIG];
// The synchronous signals: raised by the processor (or the kernel) for the instruction the
// thread executes. SIGTRAP comes from int3 and the trap flag, SIGSYS from a refused system call.
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

const char* classify(int sig, siginfo_t* info) {
  char* addr = static_cast<char*>(info->si_addr);
  switch (sig) {
    case SIGSEGV:
    case SIGBUS:
      if (addr >= gGuardLow && addr < gGuardHigh) return "Stack overflow!";
      return "Illegal memory address";
    case SIGILL:
      return "Illegal instruction";
    case SIGFPE:
      if (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF)
        return "Integer divide by zero";
      return "Unknown runtime exception";
    default:
      return "Unknown runtime exception";
  }
}

void onFault(int sig, siginfo_t* info, void* context) {
  // si_code above 0 marks a signal the kernel raised for the faulting instruction; one sent with
  // kill or raise (0 or below) is no fault of the program.
  if (tProgramThread && gFrameArmed && info->si_code > 0) {
    gFaultMessage = classify(sig, info);
    siglongjmp(gFrame, 2);
  }
  // Not the program's fault: a bug of ours on another thread. Crash as usual.
  const struct sigaction& prev = gPrevious[sig];
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) return prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler == SIG_IGN) {
    return;
  } else if (prev.sa_handler != SIG_DFL) {
    return prev.sa_handler(sig);
  }
  signal(sig, SIG_DFL);
  // A fault repeats when its instruction runs again; a sent signal must be raised anew.
  if (info->si_code <= 0) raise(sig);
}

void installFaultTranslator() {
  struct sigaction sa {};
  sa.sa_sigaction = onFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFaultSignals) sigaction(sig, &sa, &gPrevious[sig]);
}

void restoreFaultTranslator() {
  for (int sig : kFaultSignals) sigaction(sig, &gPrevious[sig], nullptr);
}

// Single precision, round to nearest, every exception masked, for the run. The program thread
// is the run's own and ends with it, so the calling thread's settings are never touched and
// nothing needs restoring.
void setProgramFpu() {
  uint32_t mxcsr;
  uint16_t x87;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  asm volatile("fnstcw %0" : "=m"(x87));
  mxcsr = (mxcsr & ~0xffc0u) | 0x1f80u;                     // masks on, RN, FZ and DAZ off
  x87 = static_cast<uint16_t>((x87 & ~0x0f3fu) | 0x003fu);  // 24-bit, RN, masks on
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  asm volatile("fldcw %0" : : "m"(x87));
}

bool startLibraries(std::vector<CommandLibrary*>& started, std::string& cause) {
  for (CommandLibrary* lib : commandLibraries()) {
    if (!lib->create(cause)) {
      for (auto it = started.rbegin(); it != started.rend(); ++it) (*it)->destroy();
      started.clear();
      return false;
    }
    started.push_back(lib);
  }
  return true;
}

// Stops the started libraries, last first, each under the fault translator: a library whose
// stop faults or raises a runtime error (a program that wrote over the records it left behind)
// is given up and the others still stop. Returns the first such error, already reported if the
// Debugger was still attached.
const char* stopLibraries(std::vector<CommandLibrary*>& started) {
  static const char* volatile firstError;
  firstError = nullptr;
  while (!started.empty()) {
    static CommandLibrary* volatile lib;
    lib = started.back();
    started.pop_back();
    int how = sigsetjmp(gFrame, 1);
    if (how == 0) {
      gFrameArmed = 1;
      const char* raised = nullptr;
      try {
        lib->destroy();
      } catch (const KxEx& e) {
        raised = e.message;
      } catch (const std::bad_alloc&) {
        raised = "Out of memory";
      }
      gFrameArmed = 0;
      if (raised && !firstError) firstError = raised;
    } else {
      gFrameArmed = 0;
      const char* message = how == 2 ? gFaultMessage : gUnwindMessage;
      if (ProgramHost* h = programHost(); h && how == 2) h->reportError(message);
      if (message && !firstError) firstError = message;
    }
  }
  return firstError;
}

struct RunArgs {
  void* instance;
  void (*entry)();
  Debugger* debugger;
  uint8_t debugFlag;
  int32_t windowFlags;
  RunResult result;
  std::string cause;
};

std::string gStartCause;

// Runs the program proper; returns the run frame's result.
void runFrame(RunArgs& args, ProgramHost* host) {
  run_state::set(args.debugFlag != 0, host);
  static std::vector<CommandLibrary*> started;
  if (!startLibraries(started, args.cause)) {
    args.result.startFailed = true;
    args.result.error = "Unable to start program";
    run_state::clear();
    return;
  }
  gUnwindMessage = nullptr;
  gFaultMessage = nullptr;
  int how = sigsetjmp(gFrame, 1);
  if (how == 0) {
    gFrameArmed = 1;
    args.entry();
    gFrameArmed = 0;
    host->reportEnd("Program has ended");
  } else {
    gFrameArmed = 0;
    if (how == 2) {
      // A fault: report it now that we are off the signal stack.
      host->reportError(gFaultMessage);
      args.result.error = gFaultMessage;
    } else {
      args.result.error = gUnwindMessage;
    }
  }
  const char* stopError = stopLibraries(started);
  if (!args.result.error) args.result.error = stopError;
  run_state::clear();
}

void* programThread(void* p) {
  auto& args = *static_cast<RunArgs*>(p);
  tProgramThread = true;
  stack_t alt{};
  alt.ss_sp = std::malloc(kAltStackBytes);
  alt.ss_size = kAltStackBytes;
  stack_t oldAlt{};
  sigaltstack(&alt, &oldAlt);

  setProgramFpu();
  const HostProvider& provider = hostProvider();
  ProgramHost* host =
      provider.create ? provider.create(args.instance, args.debugger, args.windowFlags, args.cause)
                      : nullptr;
  if (!provider.create) args.cause = "no host is installed";
  if (host) {
    runFrame(args, host);
    provider.destroy(host);
  } else {
    args.result.startFailed = true;
    args.result.error = "Unable to start program";
  }

  sigaltstack(&oldAlt, nullptr);
  std::free(alt.ss_sp);
  tProgramThread = false;
  return nullptr;
}

}  // namespace

[[noreturn]] void unwindToRunFrame(const char* message) {
  if (!tProgramThread || !gFrameArmed) {
    std::fprintf(stderr, "kestrix: a command ended the program outside a run (%s)\n",
                 message ? message : "quiet end");
    std::abort();
  }
  gUnwindMessage = message;
  siglongjmp(gFrame, 1);
}

[[noreturn]] void handlerFailure(const char* message) {
  if (ProgramHost* h = programHost()) h->reportError(message);
  unwindToRunFrame(message);
}

RunResult executeProgram(void* instance, void (*entry)(), Debugger* debugger, uint8_t debugFlag,
                         int32_t windowFlags) {
  RunArgs args{instance, entry, debugger, debugFlag, windowFlags, {}, {}};

  // The program's stack lies in the low window, with a guard region below it.
  char* region = static_cast<char*>(reserveLow(kStackBytes + kGuardBytes));
  mprotect(region, kGuardBytes, PROT_NONE);
  gGuardLow = region;
  gGuardHigh = region + kGuardBytes;

  installFaultTranslator();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, region + kGuardBytes, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, programThread, &args) != 0) {
    args.result.startFailed = true;
    args.result.error = "Unable to start program";
    args.cause = "cannot create the program thread";
  } else {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
  restoreFaultTranslator();
  gGuardLow = gGuardHigh = nullptr;
  releaseLow(region, kStackBytes + kGuardBytes);

  if (args.result.startFailed) {
    gStartCause = args.cause;
    args.result.startCause = gStartCause.c_str();
  }
  return args.result;
}

bool onProgramThread() {
  return tProgramThread;
}

}  // namespace kx
