// kxc's use of the other tools: gcc on the generated C, kxmod on its object, the recorded
// stand-alone link for --exe, kxrun for --run. Every tool is found relative to kxc itself (gcc
// is the compiler the build used) and started with an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace kxc_tool {

// A folder of kxc's own for the intermediate files, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// Where kxc's companions are: the folder kxc runs from, with kxmod and kxrun beside it, the
// SDK at ../sdk and the stand-alone kit at ../lib/kxc.
struct Toolchain {
  std::string binDir;
  std::string cc;
  std::string sdkDir;
  std::string kxmod;
  std::string kxrun;
  std::string standaloneLink;  // the recorded link of the stand-alone kit
  std::string debugMain;       // the entry of stand-alones built with -g, for gdb
};
Toolchain findToolchain();

// The result of running a tool: its exit status (128 + N after signal N, -1 when it could not
// be started) and, when captured, what it printed.
struct ToolRun {
  int status = -1;
  std::string output;
  std::string error;  // why it could not be started
};
// Runs argv[0] (a path, or a name looked up in PATH) with the arguments. With `capture`, its
// standard output and error go to that file and come back in `output`.
ToolRun runTool(const std::vector<std::string>& argv, const std::string& capture = {});

// The generated C (in `cFile`) into a module image at `module`; on failure `message` says why
// (gcc's or kxmod's own words included).
bool compileModule(const Toolchain& tc, const TempDir& tmp, const std::string& cFile,
                   const std::string& module, bool debug, std::string& message);

// A stand-alone executable at `exe` embedding the module image, linked as the stand-alone kit
// was. With `debugObject` (the object the module was made from, compiled with -g) it also
// carries that object for gdb, with the entry that hands it over.
bool linkExecutable(const Toolchain& tc, const TempDir& tmp, const std::string& module,
                    const std::string& exe, const std::string& debugObject, std::string& message);

// The flags the generated C is compiled with (those of kxcc, and wrapping integer arithmetic).
std::vector<std::string> compileFlags(bool debug);

}  // namespace kxc_tool
