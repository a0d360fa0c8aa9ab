// Test support: running modules in-process and programs as processes (collected, or watched
// line by line and signalled by their own id).
#include "support/run_module.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "runtime/linker.h"

// Runs test programs in two ways. runModule links an image against the runtime inside this process
// and executes it, while runProcess and RunningProcess spawn a child whose input is /dev/null and
// whose standard output goes to a temporary file. runProcess also sends standard error to a file
// and waits for the end; RunningProcess pipes it, so waitForLine can follow it as it arrives and
// finish collects the rest. kxrunCommand builds argument lists that suit either.
extern char** environ;

namespace kxtest {

std::string modulePath(const std::string& name) {
  return std::string(KX_MODULE_DIR) + "/" + name + ".kxm";
}

kx::RunResult runModule(const std::string& path, kx::Debugger& debugger, bool debugFlag) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::vector<uint8_t> image(std::istreambuf_iterator<char>(f), {});
  kx::Runtime* rt = runtimeGetRuntime();
  kx::LinkResult linked = kx::linkModule(image, kx::runtimeSymbolTable(*rt));
  if (!linked.ok) throw std::runtime_error("link failed: " + linked.error);
  return rt->execute(linked.module.entry(), &debugger, debugFlag ? 1 : 0, 0);
}

namespace {
// Reads from the current offset until end of file or an error. On a pipe this blocks until every
// write end is closed.
std::string slurp(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}
}  // namespace

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

ProcessResult runProcess(const std::vector<std::string>& args) {
  // mkstemp writes the final name into the array, which unlink needs later. With files instead of
  // pipes the child can write any amount without blocking, although nothing is read until it has
  // exited.
  char outName[] = "/tmp/kxtest-out-XXXXXX";
  char errName[] = "/tmp/kxtest-err-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the spawn call.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProcessResult r;
  pid_t pid;
  // If the spawn fails, status keeps its default of -1.
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  // The child wrote through a duplicate of this descriptor and so moved the shared offset; without
  // the rewind slurp would start at the end and return nothing.
  lseek(outFd, 0, SEEK_SET);
  lseek(errFd, 0, SEEK_SET);
  r.out = slurp(outFd);
  r.err = slurp(errFd);
  close(outFd);
  close(errFd);
  unlink(outName);
  unlink(errName);
  return r;
}

std::vector<std::string> kxrunCommand(const std::string& module, bool debug,
                                      const std::string& dir) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<std::string> argv;
  // env changes folder in the child only and then replaces itself with kxrun, so the spawned
  // process id is kxrun's own.
  if (!dir.empty()) argv = {"/usr/bin/env", "-C", dir};
  argv.push_back(std::string(KX_BIN_DIR) + "/kxrun");
  if (debug) argv.push_back("--debug");
  argv.push_back(modulePath(module));
  return argv;
}

ProcessResult runKxrun(const std::string& module, bool debug, const std::string& dir) {
  return runProcess(kxrunCommand(module, debug, dir));
}

std::vector<std::string> reports(const std::string& err) {
  std::vector<std::string> out;
  for (std::string& line : lines(err))
    if (line.rfind("on", 0) == 0) out.push_back(std::move(line));
  return out;
}

RunningProcess::RunningProcess(const std::vector<std::string>& args) {
  char outName[] = "/tmp/kxtest-out-XXXXXX";
  outFd_ = mkstemp(outName);
  outName_ = outName;
  int pipeFds[2];
  // Close-on-exec keeps the original pipe ends out of the child; the duplicate made on descriptor
  // 2 does not carry the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  errFd_ = pipeFds[0];
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outFd_, 1);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // While this process held the write end, reads would never see the end of the output, even after
  // the child's exit.
  close(pipeFds[1]);
  if (spawned != 0) {
    // Marking it reaped keeps the destructor and signal from calling kill with -1, which would
    // address every process this user may signal.
    pid_ = -1;
    reaped_ = true;
  }
}

RunningProcess::~RunningProcess() {
  if (!reaped_) {
    // SIGKILL cannot be caught or ignored, so the wait that follows does not depend on the
    // program's cooperation.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (errFd_ >= 0) close(errFd_);
  if (outFd_ >= 0) close(outFd_);
  if (!outName_.empty()) unlink(outName_.c_str());
}

bool RunningProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds hangGuard) {
  const auto end = std::chrono::steady_clock::now() + hangGuard;
  size_t checked = 0;  // err_ before this offset holds no wanted line
  while (true) {
    // Only complete lines are compared. With "a\nonLog: wai" received, "a" is rejected, checked
    // moves to 2, and the unfinished line waits for its line end.
    for (size_t nl; (nl = err_.find('\n', checked)) != std::string::npos; checked = nl + 1)
      if (err_.compare(checked, prefix.size(), prefix) == 0) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{errFd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above, which decides
    // whether to give up.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(errFd_, buf, sizeof buf);
    if (n <= 0) return false;
    err_.append(buf, static_cast<size_t>(n));
  }
}

bool RunningProcess::signal(int sig) {
  // Once reaped, the id may belong to another process, so it must not be signalled.
  return !reaped_ && kill(pid_, sig) == 0;
}

ProcessResult RunningProcess::finish() {
  ProcessResult r;
  // The pipe is drained before the wait: a child blocked on a full pipe would never exit.
  err_ += slurp(errFd_);
  if (!reaped_) {
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    reaped_ = true;
  }
  // A second call skips the wait and returns the saved status.
  r.status = status_;
  lseek(outFd_, 0, SEEK_SET);
  r.out = slurp(outFd_);
  r.err = err_;
  return r;
}

}  // namespace kxtest
