// The program's arguments, kept for the process.
#include "runtime/program_arguments.h"

#include <utility>

namespace kx {
namespace {

// Keeps one process-wide list in a function-local static, built on first use; the setter replaces
// it whole, and programArguments hands out a reference to it, not a copy.
std::vector<std::string>& arguments() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void setProgramArguments(std::vector<std::string> args) {
  arguments() = std::move(args);
}

const std::vector<std::string>& programArguments() {
  return arguments();
}

std::string programCommandLine() {
  std::string line;
  for (const std::string& a : arguments()) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

}  // namespace kx
