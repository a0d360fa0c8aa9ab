// kxrun's pure parts: the command line (options, their values, what goes together) and the
// names of a watch list with their tags.
#include <gtest/gtest.h>

#include "kxrun_options.h"
#include "kxrun_watch.h"

namespace {

using kxrun::CommandLine;
using kxrun::parseCommandLine;
using kxrun::WatchName;

// Hands argument lists and list texts straight to kxrun's parsing functions and compares what
// comes back, with no process started and no module read. parseCommandLine gives an action first,
// and the options or the error text are only worth reading in the light of it, so the action is
// checked before them. parseFrameList answers with its return value and fills the ranges it is
// handed, while parseWatchList returns an entry for every name, even one that can name nothing.
// Most tests are tables of cases run through a single loop, so a new case is a new row.
TEST(KxrunCommandLine, ReadsEveryOptionAndItsValue) {
  const CommandLine c = parseCommandLine(
      {"--debug", "--topmost", "--trace", "--symbols", "--virtual-time", "--frames", "600",
       "--screenshot", "1,30,100-110", "--shots", "out/shots", "--watch", "score,speed#", "--input",
       "play.txt", "--cd-device", "disc.cue", "game.kxm"});
  // Stops the test at a refused line and shows the parser's own message, since the option values
  // below would then mean nothing.
  ASSERT_EQ(c.action, CommandLine::Action::Run) << c.error;
  const kxrun::Options& o = c.options;
  EXPECT_TRUE(o.debug && o.topmost && o.trace && o.symbols && o.virtualTime);
  EXPECT_FALSE(o.replayPace);
  EXPECT_EQ(o.frames, 600u);
  // A lone frame number is held as a range with equal ends, so 1,30,100-110 gives three ranges.
  const kxrun::FrameRanges shots = {{1, 1}, {30, 30}, {100, 110}};
  EXPECT_EQ(o.shots, shots);
  EXPECT_EQ(o.shotDir, "out/shots");
  EXPECT_EQ(o.watchList, "score,speed#");
  EXPECT_EQ(o.inputFile, "play.txt");
  EXPECT_EQ(o.cdDevice, "disc.cue");
  EXPECT_EQ(o.module, "game.kxm");

  // Replay needs a command line of its own: --replay is refused beside the --input used above, and
  // --replay-pace is refused without --replay.
  const CommandLine replay = parseCommandLine({"--replay", "a.kxr", "--replay-pace", "m.kxm"});
  ASSERT_EQ(replay.action, CommandLine::Action::Run) << replay.error;
  EXPECT_EQ(replay.options.replayFile, "a.kxr");
  EXPECT_TRUE(replay.options.replayPace);
}

// The module's name ends kxrun's options: whatever follows, options and all, is the program's.
TEST(KxrunCommandLine, TheArgumentsAfterTheModuleAreTheProgramsOwn) {
  // program is what must be left after the module's name, in order, with the empty argument and
  // the one holding a space each kept as one.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> program;
  } cases[] = {
      {{"--debug", "m.kxm"}, {}},
      {{"m.kxm", "b.kxm"}, {"b.kxm"}},
      {{"--frames", "3", "m.kxm", "--frames", "x", "--help", "", "two words"},
       {"--frames", "x", "--help", "", "two words"}},
  };
  for (const Case& c : cases) {
    const CommandLine r = parseCommandLine(c.args);
    ASSERT_EQ(r.action, CommandLine::Action::Run) << r.error;
    EXPECT_EQ(r.options.module, "m.kxm");
    EXPECT_EQ(r.options.programArgs, c.program);
  }
  // Only the --frames in front of the module is read: had the later one been parsed too, its value
  // x would have made the line a fault.
  EXPECT_EQ(parseCommandLine({"--frames", "3", "m.kxm", "--frames", "x"}).options.frames, 3u);
}

// Two rows hold a fault ahead of the request, a bad frame count and an unknown option, so the
// first fault must not end the search for --help or --version.
TEST(KxrunCommandLine, HelpAndVersionWinOverEverythingElse) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
  } cases[] = {
      {{"--help"}, CommandLine::Action::Help},
      {{"-h"}, CommandLine::Action::Help},
      {{"--frames", "x", "--help"}, CommandLine::Action::Help},
      {{"--version"}, CommandLine::Action::Version},
      {{"--bad", "--version", "a.kxm"}, CommandLine::Action::Version},
      {{"--symbols"}, CommandLine::Action::Run},  // the symbols alone need no module
  };
  for (const Case& c : cases) EXPECT_EQ(parseCommandLine(c.args).action, c.action) << c.args[0];
}

// A missing value and a bad one get different texts: --frames at the end of the line "needs a
// number", while --frames 0 has the refused value quoted. An empty folder for --shots counts as
// missing. The count 1234567890123 has to be refused, not cut down to a smaller number.
TEST(KxrunCommandLine, AFaultNamesTheOptionOrTheArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frame", "2", "m.kxm"}, "unknown option '--frame'"},
      {{"-x", "m.kxm"}, "unknown option '-x'"},
      {{"--frames"}, "--frames needs a number"},
      {{"--frames", "0", "m.kxm"}, "--frames needs a frame count of 1 or more, not '0'"},
      {{"--frames", "12x", "m.kxm"}, "--frames needs a frame count of 1 or more, not '12x'"},
      {{"--frames", "1234567890123", "m.kxm"},
       "--frames needs a frame count of 1 or more, not '1234567890123'"},
      {{"--screenshot", "3-1", "m.kxm"},
       "--screenshot needs frame numbers such as 1,30,100-110, not '3-1'"},
      {{"--screenshot"}, "--screenshot needs frame numbers such as 1,30,100-110"},
      {{"--shots"}, "--shots needs a folder"},
      {{"--shots", "", "m.kxm"}, "--shots needs a folder"},
      {{"--input"}, "--input needs a file"},
      {{"--record"}, "--record needs a file"},
      {{"--replay"}, "--replay needs a file"},
      {{"--cd-device"}, "--cd-device needs a drive or a CUE sheet"},
      {{"--watch"}, "--watch needs a list of names such as score,speed#,#Enemy"},
      {{"--record", "a", "--replay", "b", "m.kxm"}, "--record and --replay cannot go together"},
      {{"--input", "a", "--replay", "b", "m.kxm"},
       "--input cannot go with --replay: a replay's input is recorded"},
      {{"--replay-pace", "m.kxm"}, "--replay-pace needs --replay"},
      {{"--debug"},
       "no module to run (usage: kxrun [options] MODULE.kxm; kxrun --help lists the options)"},
      // The first fault is the one named.
      {{"--bad", "--frames", "0"}, "unknown option '--bad'"},
  };
  for (const Case& c : cases) {
    const CommandLine r = parseCommandLine(c.args);
    EXPECT_EQ(r.action, CommandLine::Action::Fail) << c.error;
    EXPECT_EQ(r.error, c.error);
  }
}

// Frames count from 1, so 0 is refused; a range may have equal ends but not falling ones; and an
// empty part refuses the whole list, also after a last comma.
TEST(KxrunFrameList, TakesNumbersAndAscendingRangesOnly) {
  struct Case {
    const char* text;
    bool ok;
    kxrun::FrameRanges ranges;
  } cases[] = {
      {"7", true, {{7, 7}}},   {"1,30,100-110", true, {{1, 1}, {30, 30}, {100, 110}}},
      {"5-5", true, {{5, 5}}}, {"", false, {}},
      {"0", false, {}},        {"1,,2", false, {}},
      {"1,", false, {}},       {"3-1", false, {}},
      {"-4", false, {}},       {"2-", false, {}},
      {"1-2-3", false, {}},    {"a", false, {}},
  };
  for (const Case& c : cases) {
    // Empty for each row, so that nothing from an earlier one can be mistaken for a result. In
    // "1,,2" the 1 is good but the list is not, and no range may be left behind here.
    kxrun::FrameRanges out;
    EXPECT_EQ(kxrun::parseFrameList(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ranges) << c.text;  // a refused list adds nothing
  }
}

// A tag at the end picks the kind and is dropped from the symbol: speed# is a float global with
// symbol _vspeed. A leading # asks for the count of a type, whose symbol starts with _t, and
// Enemy.12 joins such a type to a field number.
TEST(KxrunWatchList, ReadsTheTagsAsTheLanguageWritesThem) {
  using K = WatchName::Kind;
  struct Case {
    const char* text;
    K kind;
    const char* symbol;
    // The number after the dot of a field that could be read; 0 in all the other rows, .3 and
    // Enemy.1234567 among them.
    uint32_t field;
  } cases[] = {
      {"score", K::IntGlobal, "_vscore", 0},
      {"score%", K::IntGlobal, "_vscore", 0},
      {"speed#", K::FloatGlobal, "_vspeed", 0},
      {"name$", K::StringGlobal, "_vname", 0},
      {"#Enemy", K::Count, "_tEnemy", 0},
      {"Enemy.12", K::Field, "_tEnemy", 12},
      {"$strings", K::Strings, "", 0},
      {"$objects", K::Objects, "", 0},
      // Names that can name nothing keep their kind but no symbol.
      {"", K::IntGlobal, "", 0},
      {"#", K::Count, "", 0},
      {"$", K::StringGlobal, "", 0},
      {".3", K::Field, "", 0},
      {"Enemy.", K::Field, "", 0},
      {"Enemy.x", K::Field, "", 0},
      {"Enemy.1234567", K::Field, "", 0},
  };
  for (const Case& c : cases) {
    // Even the empty text gives one name, so names[0] exists in every row; the assertion below
    // guards that index.
    const std::vector<WatchName> names = kxrun::parseWatchList(c.text);
    ASSERT_EQ(names.size(), 1u) << c.text;
    EXPECT_EQ(names[0].text, c.text);
    EXPECT_EQ(names[0].kind, c.kind) << c.text;
    EXPECT_EQ(names[0].symbol, c.symbol) << c.text;
    EXPECT_EQ(names[0].field, c.field) << c.text;
  }
}

TEST(KxrunWatchList, SplitsAtEveryCommaKeepingEmptyNames) {
  const std::vector<WatchName> names = kxrun::parseWatchList("a,b#,,#T");
  // Three commas make four names. The empty third one keeps its place, so #T is found at index 3.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].symbol, "_va");
  EXPECT_EQ(names[1].symbol, "_vb");
  EXPECT_EQ(names[2].text, "");
  EXPECT_EQ(names[3].symbol, "_tT");
  // The description takes its kind from the parsed name but shows the text as written, tag
  // included, and says so in words when that text is empty.
  EXPECT_EQ(kxrun::describeMissing(names[1]), "float global b#");
  EXPECT_EQ(kxrun::describeMissing(names[2]), "global (empty name)");
  EXPECT_EQ(kxrun::describeMissing(names[3]), "type #T");
}

TEST(KxrunWatchList, QuotesStringTextSoThatALineStaysOneLine) {
  EXPECT_EQ(kxrun::quoteText(""), "\"\"");
  EXPECT_EQ(kxrun::quoteText("Ann Lee"), "\"Ann Lee\"");
  EXPECT_EQ(kxrun::quoteText("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // A control byte becomes \x and two hexadecimal digits, so in \x0a2 the newline is \x0a and the
  // 2 belongs to the text. The byte 0x7f is escaped in the same way.
  EXPECT_EQ(kxrun::quoteText("1\n2\t\x7f"), "\"1\\x0a2\\x09\\x7f\"");
  EXPECT_EQ(kxrun::quoteText("caf\xe9"), "\"caf\xe9\"");  // other bytes as they are
}

}  // namespace
