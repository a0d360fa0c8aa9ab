// kxc: the compiler of the language. Reads a program (its main file and what it includes),
// reports its errors and warnings in the form editors read, then translates it to C, compiles
// that with gcc and writes a module image with kxmod; or links a stand-alone executable with
// the module embedded; or runs the module with kxrun. Options: kxc_options; the other tools:
// kxc_build.
// Exit status: 0 when done, 1 when the program has errors, 2 for a wrong command line or a
// file that cannot be read or written, 3 for a fault of kxc itself; with --run, kxrun's own.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/codegen_c.h"
#include "compiler/command_help.h"
#include "compiler/commands.h"
#include "compiler/diagnostics.h"
#include "compiler/lsp/server.h"
#include "compiler/parser.h"
#include "compiler/sema.h"
#include "compiler/source.h"
#include "kx_version.h"
#include "kxc_build.h"
#include "kxc_options.h"

namespace {

constexpr int kProgramErrors = 1;
constexpr int kBadUse = 2;
constexpr int kInternal = 3;

void say(const std::string& text) {
  std::fprintf(stderr, "kxc: %s\n", text.c_str());
}

bool readFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "it is a folder, not a file";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    if (text.size() > kxc::SourceManager::kMaxFileBytes) {
      std::fclose(f);
      error = "it is larger than the most a source file may hold";
      return false;
    }
  }
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) {
    error = "read error";
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    say("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// SIGTERM and SIGHUP reach kxrun too while it runs the program; SIGINT from a terminal reaches
// it anyway (same process group), so kxc itself ignores it.
volatile sig_atomic_t gChild = 0;
void forward(int sig) {
  if (gChild > 0) kill(static_cast<pid_t>(gChild), sig);
}

int runModule(const kxc_tool::Toolchain& tc, const std::string& module,
              const kxc_tool::Options& o) {
  std::vector<std::string> argv = {tc.kxrun};
  argv.insert(argv.end(), o.runArgs.begin(), o.runArgs.end());
  argv.push_back(module);
  argv.insert(argv.end(), o.progArgs.begin(), o.progArgs.end());
  struct sigaction ign {
  }, fwd{};
  ign.sa_handler = SIG_IGN;
  fwd.sa_handler = forward;
  sigaction(SIGINT, &ign, nullptr);
  sigaction(SIGTERM, &fwd, nullptr);
  sigaction(SIGHUP, &fwd, nullptr);
  kxc_tool::ToolRun r = kxc_tool::runTool(argv);
  if (r.status < 0) {
    say(r.error);
    return kBadUse;
  }
  return r.status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The language server for editors: messages on standard input and output until exit.
  if (args.size() == 1 && args[0] == "--lsp") {
    signal(SIGPIPE, SIG_IGN);
    return kxc::lsp::serve(STDIN_FILENO, STDOUT_FILENO, &kxc::commandHelp);
  }
  if (!args.empty() && args[0] == "--help-command") {
    // One entry of the command reference, from the table generated with it.
    if (args.size() != 2) {
      say("--help-command needs one command's name (kxc --help-command LoadImage)");
      return kBadUse;
    }
    if (const char* entry = kxc::commandHelp(args[1])) {
      std::fputs(entry, stdout);
      return 0;
    }
    say("no command is named " + args[1] + " (the command reference lists them all)");
    return kBadUse;
  }
  kxc_tool::CommandLine cl = kxc_tool::parseCommandLine(args);
  switch (cl.action) {
    case kxc_tool::CommandLine::Action::Help:
      std::fputs(kxc_tool::usageText(), stdout);
      return 0;
    case kxc_tool::CommandLine::Action::Version:
      std::printf("kxc %s\n", KX_VERSION);
      return 0;
    case kxc_tool::CommandLine::Action::Fail:
      say(cl.error);
      return kBadUse;
    case kxc_tool::CommandLine::Action::Compile:
      break;
  }
  const kxc_tool::Options& o = cl.options;

  std::string text, error;
  if (!readFile(o.source, text, error)) {
    say("cannot read " + o.source + ": " + error);
    return kBadUse;
  }
  kxc::SourceManager sources;
  kxc::Diagnostics diags;
  kxc::FileId main = sources.addFile(o.source, std::move(text));
  kxc::Program program = kxc::parseProgram(sources, main, diags, kxc::commandTakesNoArguments);
  kxc::Analysis analysis = kxc::analyze(program, kxc::CommandTable::builtin(), sources, diags);
  std::string messages = diags.format(sources);
  std::fputs(messages.c_str(), stderr);
  if (diags.hasErrors()) return kProgramErrors;
  if (o.output == kxc_tool::Output::Check) return 0;

  std::string c;
  try {
    kxc::CodegenOptions options;
    options.debug = o.debug;
    c = kxc::generateC(program, analysis, sources, options);
  } catch (const std::exception& e) {
    say(e.what());
    return kInternal;
  }
  if (!o.emitC.empty() && !writeFile(o.emitC, c)) return kBadUse;

  kxc_tool::TempDir tmp;
  if (!tmp.ok()) {
    say(tmp.error());
    return kBadUse;
  }
  kxc_tool::Toolchain tc = kxc_tool::findToolchain();
  std::string cFile = tmp.file("program.c");
  if (!writeFile(cFile, c)) return kBadUse;
  std::string module = o.output == kxc_tool::Output::Module ? o.outPath : tmp.file("program.kxm");
  std::string message;
  if (!kxc_tool::compileModule(tc, tmp, cFile, module, o.debug, message)) {
    say(message);
    return kInternal;
  }
  if (o.output == kxc_tool::Output::Executable) {
    std::string debugObject = o.debug ? tmp.file("program.o") : std::string();
    if (!kxc_tool::linkExecutable(tc, tmp, module, o.outPath, debugObject, message)) {
      say(message);
      return kInternal;
    }
  } else if (o.output == kxc_tool::Output::Run) {
    return runModule(tc, module, o);
  }
  return 0;
}
