// kxrun's command line: one table-like chain of options, each checked as it is read.
#include "kxrun_options.h"

namespace kxrun {
namespace {

// A decimal count of 1 or more with at most 12 digits (frame numbers and counts).
bool positiveCount(const std::string& text, uint64_t& value) {
  // The digit check comes before the conversion because std::stoull alone would accept leading
  // spaces, a sign or trailing text, and throws when there is no number. Twelve digits always fit
  // in 64 bits, so it cannot throw for range either.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoull(text);
  // Zero is refused here, though value has already been overwritten with it. FrameTasks in
  // kxrun.cpp reads a frame limit of 0 as no limit.
  return value > 0;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace

// Splits the text at commas and turns each item into an inclusive range of frames, so
// "1,30,100-110" gives (1,1), (30,30) and (100,110). Ranges may overlap or come in any order,
// since FrameTasks stops at the first one that holds the frame. False means that some item was
// malformed, and out is then unchanged.
bool parseFrameList(const std::string& text, FrameRanges& out) {
  FrameRanges ranges;
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    // After a trailing comma, at equals the text's length. substr allows that and gives an empty
    // item, which positiveCount refuses, so "1," fails as a whole, as does an empty list.
    const std::string item =
        text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Only the first dash splits the item. In "1-2-3" the second half is "2-3", which fails the
    // digit check, and "-5" fails on its empty first half.
    const size_t dash = item.find('-');
    uint64_t first = 0, last = 0;
    if (dash == std::string::npos) {
      if (!positiveCount(item, first)) return false;
      last = first;
    } else if (!positiveCount(item.substr(0, dash), first) ||
               !positiveCount(item.substr(dash + 1), last) || last < first) {
      return false;
    }
    ranges.emplace_back(first, last);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // Appending only after the whole list has parsed keeps a bad list from leaving half its ranges
  // behind. It also lets a repeated --screenshot add to the earlier frames.
  out.insert(out.end(), ranges.begin(), ranges.end());
  return true;
}

// Reads the arguments from left to right up to the module's name, then checks how the options go
// together. It prints nothing and opens no file: the caller acts on the returned action, and error
// is set when that action is Fail.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  Options& o = line.options;
  // Keeps the first message only and does not leave the loop, so parsing goes on after a mistake.
  // A later --help or --version before the module's name therefore still replaces the failure.
  auto fail = [&line](std::string error) {
    if (line.action != CommandLine::Action::Fail) {
      line.action = CommandLine::Action::Fail;
      line.error = std::move(error);
    }
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The option's value: the next argument, when there is one.
    auto value = [&](std::string& out) {
      // Taking the value moves i past it, so the loop does not read it again as an option. The
      // next argument is taken whatever it looks like: "--record --trace" names a file "--trace".
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // An option whose value names a file or a folder.
    auto path = [&](std::string& out, const char* what) {
      // An empty name is refused because main treats an empty path as an option that was not
      // given, and would silently ignore it.
      if (!value(out) || out.empty()) fail(a + " needs " + what);
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (a == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (a == "--debug") {
      o.debug = true;
    } else if (a == "--topmost") {
      o.topmost = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--symbols") {
      o.symbols = true;
    } else if (a == "--virtual-time") {
      o.virtualTime = true;
    } else if (a == "--replay-pace") {
      o.replayPace = true;
    } else if (a == "--frames") {
      // v holds the raw text so that the message can quote it, and a missing value gets a
      // different message from a malformed one.
      if (!value(v))
        fail("--frames needs a number");
      else if (!positiveCount(v, o.frames))
        fail("--frames needs a frame count of 1 or more, not " + quoted(v));
    } else if (a == "--screenshot") {
      if (!value(v))
        fail("--screenshot needs frame numbers such as 1,30,100-110");
      else if (!parseFrameList(v, o.shots))
        fail("--screenshot needs frame numbers such as 1,30,100-110, not " + quoted(v));
    } else if (a == "--shots") {
      path(o.shotDir, "a folder");
    } else if (a == "--watch") {
      if (!value(o.watchList)) fail("--watch needs a list of names such as score,speed#,#Enemy");
    } else if (a == "--record") {
      path(o.recordFile, "a file");
    } else if (a == "--replay") {
      path(o.replayFile, "a file");
    } else if (a == "--input") {
      path(o.inputFile, "a file");
    } else if (a == "--cd-device") {
      path(o.cdDevice, "a drive or a CUE sheet");
    } else if (!a.empty() && a[0] == '-') {
      fail("unknown option " + quoted(a));
    } else {
      // The module's name ends kxrun's options: the rest belongs to the program.
      o.module = a;
      // With the arguments --trace game.kxm level2 --debug, i is 1 at the module, so the program
      // gets level2 and --debug, and kxrun's own debug mode is not switched on.
      o.programArgs.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
  }
  if (line.action == CommandLine::Action::Fail) return line;
  // These checks wait until the loop is done because the options may come in any order. Only the
  // first conflict found is reported. A missing module is accepted with --symbols, where main
  // lists the symbols and ends.
  if (!o.recordFile.empty() && !o.replayFile.empty())
    fail("--record and --replay cannot go together");
  else if (!o.inputFile.empty() && !o.replayFile.empty())
    fail("--input cannot go with --replay: a replay's input is recorded");
  else if (o.replayPace && o.replayFile.empty())
    fail("--replay-pace needs --replay");
  else if (o.module.empty() && !o.symbols)
    fail("no module to run (usage: kxrun [options] MODULE.kxm; kxrun --help lists the options)");
  return line;
}

// The adjacent literals join into one constant string that the caller must not free. It contains
// bare percent signs, as in NAME%, so it has to be printed as plain text, as main does with fputs,
// and never passed as a printf format.
const char* usageText() {
  return "usage: kxrun [options] MODULE.kxm [ARGS...]\n"
         "Links a module image against the runtime and runs it, printing the Debugger's\n"
         "reports (onLog, onError, onEnd) on standard error. The arguments after the module's\n"
         "name are the program's own (its CommandLine).\n"
         "  --debug             debug mode (handle checks, windowed Graphics 0)\n"
         "  --topmost           the window stays on top\n"
         "  --trace             report statements, entries and leaves\n"
         "  --symbols           list the runtime's symbols (without a module: only that)\n"
         "  --cd-device PATH    play CD audio from a drive or a CUE sheet image\n"
         "  --virtual-time      time moves only while the program waits: same run every time\n"
         "                      (a program that runs 10 s of real time without waiting is\n"
         "                      told so once on standard error)\n"
         "  --frames N          end after the Nth presented frame, as if the window closed\n"
         "  --screenshot LIST   save frames such as 1,30,100-110 as frame-NNNNNN.png\n"
         "  --shots DIR         where --screenshot saves (made when missing; default: the\n"
         "                      current folder)\n"
         "  --watch LIST        after every frame print 'frame N NAME=VALUE ...' on standard\n"
         "                      output for comma-separated names: NAME or NAME% the module's\n"
         "                      integer global _vNAME, NAME# its float global, NAME$ its\n"
         "                      string global (in double quotes), #TYPE the live objects of\n"
         "                      type _tTYPE, TYPE.N field N (from 0) of each live object of\n"
         "                      _tTYPE (comma-separated), $strings the live runtime strings,\n"
         "                      $objects the live objects of every type\n"
         "  --input FILE        scripted input: a line 'TIME EVENT ...' for each key, mouse,\n"
         "                      joystick or close event, TIME in ms since the start\n"
         "  --record FILE       record everything the run reads from outside\n"
         "  --replay FILE       replay a recording at full speed\n"
         "  --replay-pace       replay at the recorded pace\n"
         "  --help              show this text\n"
         "  --version           show the version\n"
         "Exit status: 0 after a normal end or End, 1 after a runtime error, a failed start or\n"
         "a replay that could not go on, 255 when the module cannot be read or linked or the\n"
         "command line is wrong.\n"
         "SIGINT/SIGTERM end the program at its next wait (a second one, or 3 s without an\n"
         "end, ends the process); SIGUSR1 pauses the program, SIGUSR2 resumes it.\n";
}

}  // namespace kxrun
