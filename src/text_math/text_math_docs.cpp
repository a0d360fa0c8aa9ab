// The descriptions of the string and maths commands for the command reference and
// `kxc --help-command` (see runtime/command_docs.h). A command registered in
// string_commands.cpp or math_commands.cpp is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// The rows cover the commands that StringsLibrary::link registers, one row each, giving the name,
// the description, the runtime errors and an example. The quoted error texts are copies of the
// literals in string_ops.cpp, so a message changed there must be changed here too. The results
// after the semicolons follow the same rules: Instr("abcabc", "bc", 3) searches from offset 2,
// finds the match at offset 4 and returns 4 + 1 = 5.
const CommandDoc kStrings[] = {
    {"Len", "The length of a string in bytes.", "", ""},
    {"Left", "The first count bytes of a string (all of it when it is shorter).",
     "\"parameter must be positive\" (count below 0)", "DebugLog Left(\"kestrel\", 3) ; kes"},
    {"Right", "The last count bytes of a string (all of it when it is shorter).",
     "\"parameter must be positive\" (count below 0)", ""},
    {"Mid",
     "count bytes of a string from position start (counted from 1); to its end when count is "
     "left out or negative.",
     "\"parameter must be greater than 0\" (start below 1)", "DebugLog Mid(\"abcdef\", 3, 2) ; cd"},
    {"Instr",
     "The position (from 1) of the first find in a string at or after position from, or 0 when "
     "there is none.",
     "\"parameter must be greater than 0\" (from below 1)",
     "DebugLog Instr(\"abcabc\", \"bc\", 3) ; 5"},
    {"Replace",
     "A string with from replaced by to until none is left; each search starts again at the "
     "beginning, so text a replacement makes can match again.",
     "\"Replace result larger than 64 MiB\"; \"Replace needs more than 268435456 steps\"", ""},
    {"Upper", "A string with a..z made A..Z.", "", ""},
    {"Lower", "A string with A..Z made a..z.", "", ""},
    {"Trim", "A string without the spaces, control characters and bytes above 126 at its two ends.",
     "", ""},
    {"LSet", "A string cut or padded with spaces on the right to size bytes.",
     "\"parameter must be positive\" (size below 0)", ""},
    {"RSet",
     "A string cut on the left or padded with spaces on the left to size bytes: right-aligned "
     "numbers in a table.",
     "\"parameter must be positive\" (size below 0)", "Text 10, y, RSet(score, 8)"},
    {"String", "A string repeated repeat times (\"\" for 0 or less).", "", ""},
    {"Chr", "The one-character string of character code ascii (its low 8 bits).", "", ""},
    {"Asc", "The code (0..255) of a string's first character, -1 for \"\".", "", ""},
    {"Hex", "The 32 bits of value as 8 upper-case hexadecimal digits.", "",
     "DebugLog Hex(255) ; 000000FF"},
    {"Bin", "The 32 bits of value as 32 binary digits.", "", ""},
    {"CurrentDate", "Today's date, as \"03 Jan 2027\".", "", ""},
    {"CurrentTime", "The time of day, as \"19:05:42\".", "", ""},
};

// These rows state units and ranges because a wrong unit raises no error in the program. ATan2
// takes the downward distance first, which is why its example passes the y difference before the x
// difference. For SeedRnd, keeping the low 16 bits means that seeds 1 and 65537 start the same
// sequence, as 65537 is 65536 + 1.
const CommandDoc kMaths[] = {
    {"Sin", "The sine of an angle in degrees.", "", "y = 100 + 50 * Sin(angle)"},
    {"Cos", "The cosine of an angle in degrees.", "", ""},
    {"Tan", "The tangent of an angle in degrees.", "", ""},
    {"ASin", "The angle in degrees (-90..90) whose sine is the argument.", "", ""},
    {"ACos", "The angle in degrees (0..180) whose cosine is the argument.", "", ""},
    {"ATan", "The angle in degrees (-90..90) whose tangent is the argument.", "", ""},
    {"ATan2",
     "The angle in degrees (-180..180) of the direction floatb across and floata down: "
     "`ATan2(dy, dx)` aims from one point at another.",
     "", "angle# = ATan2(targetY - y, targetX - x)"},
    {"Sqr", "The square root (not the square); NaN for a negative number.", "", ""},
    {"Floor", "The largest whole number not above the argument.", "", ""},
    {"Ceil", "The smallest whole number not below the argument.", "", ""},
    {"Exp", "e raised to the argument.", "", ""},
    {"Log", "The natural logarithm; minus infinity for 0, NaN below it.", "", ""},
    {"Log10", "The base-10 logarithm.", "", ""},
    {"Rnd",
     "A random float between from and to, both included; with one argument, between 0 and it.", "",
     "speed# = Rnd(1.5, 3.0)"},
    {"SeedRnd",
     "Starts `Rnd` and `Rand` from seed (its low 16 bits), so the same seed gives the same "
     "numbers again. Every run starts from the same state until seeded.",
     "", "SeedRnd MilliSecs()"},
};

// Each section pairs its introduction with one of the tables above. The table is named without a
// count, so a row added to kStrings or kMaths needs no change here, while a new table is published
// only once it has an entry in this array.
const CommandDocSection kSections[] = {
    {"Strings",
     "Strings are byte strings; positions count from 1. Numbers join strings as text: \"Score: "
     "\" + score.",
     kStrings},
    {"Maths",
     "Angles are in degrees. A value outside a function's domain gives NaN or infinity, never "
     "an error.",
     kMaths},
};

}  // namespace

// The span points straight at kSections and copies nothing. That is valid for the whole run
// because the section array and both tables have static storage; building them inside the function
// as ordinary locals would leave the caller with a dangling span.
std::span<const CommandDocSection> textMathCommandDocs() {
  return kSections;
}

}  // namespace kx
