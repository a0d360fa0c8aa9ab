// kxc's command line, checked before anything is read or started.
#include "kxc_options.h"

namespace kxc_tool {

const char* usageText() {
  return "usage: kxc FILE -o MODULE.kxm      compile a program into a module image\n"
         "       kxc FILE --exe NAME         compile it into a stand-alone executable\n"
         "       kxc FILE --run [kxrun options] [-- program arguments]\n"
         "                                   compile it and run it with kxrun\n"
         "       kxc --check FILE            report the program's errors and warnings only\n"
         "       kxc --lsp                   serve editors: the language server on standard\n"
         "                                   input and output\n"
         "       kxc --help-command NAME     print the reference entry of a command\n"
         "options:\n"
         "  -g              debug build: statement and function hooks for kxrun --debug and\n"
         "                  --trace, and debug information for gdb\n"
         "  --emit-c FILE   also write the generated C to FILE\n"
         "  --help          this text\n"
         "  --version       the version\n"
         "Messages are FILE:LINE:COL: error: MESSAGE; the exit status is 1 when the program\n"
         "has errors, and with --run the status kxrun ends with.\n";
}

// One pass collects options and the first error, and the checks that need the whole line come
// after the loop. The action stays Compile unless help, version or an error replaces it.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  Options& o = cl.options;
  // Keeps only the first error. Parsing goes on after it, so a later --help or --version is still
  // seen and can override the failure.
  auto fail = [&](std::string message) {
    if (cl.action != CommandLine::Action::Fail) {
      cl.action = CommandLine::Action::Fail;
      cl.error = std::move(message);
    }
  };
  // Repeating the same output option is accepted, and for -o and --exe the last path wins. Two
  // different ones fail: with `-o a.kxm --run` the message names --run, the later one.
  auto setOutput = [&](Output out, const std::string& name) {
    if (o.output != Output::None && o.output != out)
      fail("choose one of -o, --exe, --run and --check (" + name + " given with another)");
    o.output = out;
  };
  bool help = false, version = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and advances the loop's own index, so the value is not parsed again
    // as an option. A missing or empty value fails, but one starting with a dash is taken as it
    // stands: `-o -g` names the output -g.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        fail(a + " needs " + what);
        return {};
      }
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "-o") {
      setOutput(Output::Module, a);
      o.outPath = value("the module file to write");
    } else if (a == "--exe") {
      setOutput(Output::Executable, a);
      o.outPath = value("the executable to write");
    } else if (a == "--check") {
      setOutput(Output::Check, a);
    } else if (a == "--emit-c") {
      o.emitC = value("the C file to write");
    } else if (a == "-g") {
      o.debug = true;
    } else if (a == "--run") {
      setOutput(Output::Run, a);
      // With `p.kx --run --debug -- a b`, runArgs gets --debug and progArgs gets a and b. Only the
      // first -- separates; later ones reach the program.
      size_t k = i + 1;
      for (; k < args.size() && args[k] != "--"; ++k) o.runArgs.push_back(args[k]);
      if (k < args.size())
        for (++k; k < args.size(); ++k) o.progArgs.push_back(args[k]);
      // Nothing is left to parse, so the source file and kxc's own options must come before --run;
      // a --help after it goes to kxrun.
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone - does not come here: it is taken as a file name.
      fail("unknown option " + a + " (kxc --help lists the options)");
    } else if (o.source.empty()) {
      o.source = a;
    } else {
      fail("one program file only: " + o.source + " and " + a + " given");
    }
  }
  // Help wins over version, and both win over any error found above.
  if (help) {
    cl.action = CommandLine::Action::Help;
    return cl;
  }
  if (version) {
    cl.action = CommandLine::Action::Version;
    return cl;
  }
  if (cl.action == CommandLine::Action::Fail) return cl;
  if (o.source.empty())
    fail("no program file given (kxc FILE -o MODULE.kxm; kxc --help for more)");
  else if (o.output == Output::None)
    fail("nothing to make of " + o.source + ": give -o MODULE.kxm, --exe NAME, --run or --check");
  return cl;
}

}  // namespace kxc_tool
