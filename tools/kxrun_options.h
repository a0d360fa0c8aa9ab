// kxrun's command line: the options, their checks and the usage text. Parsing is pure (no file
// is opened, nothing is started), so that main acts only on a command line found good.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kxrun {

// Frame numbers to save, as ranges first..last (a single frame is first == last).
using FrameRanges = std::vector<std::pair<uint64_t, uint64_t>>;

struct Options {
  bool debug = false;
  bool topmost = false;
  bool trace = false;
  bool symbols = false;
  bool virtualTime = false;
  bool replayPace = false;
  uint64_t frames = 0;  // 0: no frame limit
  FrameRanges shots;
  std::string module;
  std::string shotDir;
  std::string watchList;
  std::string recordFile;
  std::string replayFile;
  std::string inputFile;
  std::string cdDevice;  // empty: the default drive
  // Everything after the module's name: the program's own arguments (its CommandLine).
  std::vector<std::string> programArgs;
};

struct CommandLine {
  enum class Action { Run, Help, Version, Fail };
  Action action = Action::Run;
  Options options;
  std::string error;  // for Fail: what is wrong, naming the option or argument
};

// Reads the arguments after the program name. Fail comes with the first fault; --help and
// --version win over anything else on the line.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Frame numbers such as 1,30,100-110 (each 1 or more, ranges ascending); false when the text
// is anything else.
bool parseFrameList(const std::string& text, FrameRanges& out);

// The usage text --help prints.
const char* usageText();

}  // namespace kxrun
