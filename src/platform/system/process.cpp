// Starting a program from a command line: the line split into words by the Windows rules, the
// program started with posix_spawnp (never through a shell) and waited for.
#include "platform/system/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace kx::platform {

std::vector<std::string> splitCommandLine(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string word;
    // A word has begun even if nothing is appended to it, so a bare "" gives an empty word.
    bool quoted = false;
    while (i < s.size()) {
      char c = s[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == '\\') ++n, ++i;
        if (i < s.size() && s[i] == '"') {
          word.append(n / 2, '\\');
          if (n % 2) {
            word += '"';
            ++i;
          }
        } else {
          word.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          word += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      word += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool runAndWait(std::string_view commandLine) {
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return false;
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must stay unchanged until the spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status;
  // A signal can interrupt the wait, which is then taken up again. The child's exit status does
  // not affect the result.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace kx::platform
