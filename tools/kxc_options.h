// kxc's command line: what to compile, what to make of it (a module image, a stand-alone
// executable, a run through kxrun, or diagnostics only) and how. Parsing is pure: nothing is
// read or started, so that main acts only on a command line found good.
#pragma once

#include <string>
#include <vector>

namespace kxc_tool {

enum class Output { None, Module, Executable, Run, Check };

struct Options {
  std::string source;
  Output output = Output::None;
  std::string outPath;                // -o MODULE.kxm or --exe NAME
  std::string emitC;                  // --emit-c FILE: the generated C as well
  bool debug = false;                 // -g
  std::vector<std::string> runArgs;   // --run: kxrun's options
  std::vector<std::string> progArgs;  // --run ... -- ARGS: the program's own arguments
};

struct CommandLine {
  enum class Action { Compile, Help, Version, Fail };
  Action action = Action::Compile;
  Options options;
  std::string error;  // for Fail: what is wrong, naming the option or argument
};

// Reads the arguments after the program name. Everything after --run belongs to kxrun (and
// after a following --, to the program).
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text --help prints.
const char* usageText();

}  // namespace kxc_tool
