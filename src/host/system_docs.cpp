// The descriptions of the system commands for the command reference and `kxc --help-command`
// (see runtime/command_docs.h): those registered in system_commands.cpp, and RuntimeStats of the
// core library (language/core_library.cpp).
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Each entry holds four texts in a fixed order: the command's name, what it does, the errors it
// can raise and a sample of its use. An empty text keeps its place when there is nothing to say,
// as in Delay, which has neither errors nor sample. Neighbouring literals join into one text, so a
// comma lost between two fields would merge them and shift the rest. The sample under CreateTimer
// also shows WaitTimer and FreeTimer, whose own samples are empty.
const CommandDoc kSystem[] = {
    {"End", "Ends the program at once, quietly.", "", "If KeyHit(1) Then End"},
    {"Stop",
     "Pauses the program where it stands until it is resumed (kxrun: SIGUSR2), or ends it if "
     "the window is closed meanwhile.",
     "", ""},
    {"AppTitle", "Sets the title of the program's window.", "", "AppTitle \"Asteroid belt\""},
    {"RuntimeError",
     "Stops the program with message as a runtime error (its first 255 bytes), reported as any "
     "other.",
     "the message given", "If img = 0 Then RuntimeError \"cannot load ship.png\""},
    {"ExecFile",
     "Runs command as a command line and waits for it to end; a command that cannot be started "
     "does nothing.",
     "", ""},
    {"Delay", "Waits millisecs milliseconds, keeping the window answering meanwhile.", "", ""},
    {"MilliSecs",
     "A millisecond clock: compare two readings to measure time (it wraps after 2^32 ms).", "",
     "start = MilliSecs()\n; ...\nDebugLog \"took \" + (MilliSecs() - start) + \" ms\""},
    {"CreateTimer",
     "Makes a timer that ticks hertz times a second and gives its handle, for `WaitTimer`.",
     "\"Integer divide by zero\" (hertz 0)",
     "t = CreateTimer(60)\nWhile Not KeyHit(1)\n  WaitTimer t\n  ; one frame\nWend\nFreeTimer t"},
    {"WaitTimer",
     "Waits for a timer's next tick and gives how many ticks passed since the last "
     "`WaitTimer` (more than 1 when a frame ran late): a loop on it runs at the timer's rate.",
     "\"Timer does not exist\"", ""},
    {"FreeTimer", "Frees a timer; a handle of no live timer is ignored.", "", ""},
    {"DebugLog", "Writes text to the debug log (kxrun prints it on standard error as onLog).", "",
     "DebugLog \"x = \" + x"},
    {"RuntimeStats",
     "Writes the counts of live strings and objects, and every live string, on standard "
     "error: a help to find what a program leaves behind.",
     "", ""},
};

// Groups the table under a title and a summary line. The array is named whole with no count beside
// it, so an entry added above needs no change here.
const CommandDocSection kSections[] = {
    {"System", "Ending and pausing the program, time, timers, other programs and the log.",
     kSystem},
};

}  // namespace

// Returns a view, not a copy: the sections have static storage, so callers may keep the span.
std::span<const CommandDocSection> systemCommandDocs() {
  return kSections;
}

}  // namespace kx
