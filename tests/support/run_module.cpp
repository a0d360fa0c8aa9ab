#include "support/run_module.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "runtime/linker.h"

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
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProcessResult r;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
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

}  // namespace kxtest
