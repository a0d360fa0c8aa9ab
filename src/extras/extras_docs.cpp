// The descriptions of the banks and the other commands beyond the core set, for the command
// reference and `kxc --help-command` (see runtime/command_docs.h). A command registered in
// bank_commands.cpp or extras_commands.cpp is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Holds the reference texts as constant tables: one array of entries for the banks, one for the
// remaining commands, and a list of titled sections that ties them together and is handed out by
// extrasCommandDocs. An entry gives the command's name, what it does, the errors it can raise and
// a sample program, in that order. The texts are written by hand, so a change to a limit, a
// default or an error message in the handlers or in Bank has to be repeated here; the 1 GiB in the
// first entry, for instance, is Bank::kMaxSize.
const CommandDoc kBanks[] = {
    {"CreateBank", "Makes a bank of size bytes, all 0, and gives its handle.",
     "\"Bank size out of range\" (below 0 or above 1 GiB)",
     "b = CreateBank(8)\nPokeInt b, 0, 1234\nDebugLog PeekInt(b, 0)\nFreeBank b"},
    {"FreeBank", "Frees a bank; a handle of no live bank is ignored.", "", ""},
    {"BankSize", "The size of a bank in bytes.", "\"Bank does not exist\"", ""},
    {"ResizeBank",
     "Makes a bank size bytes long, keeping the bytes that still fit; new bytes are 0.",
     "\"Bank does not exist\"; \"Bank size out of range\"", ""},
    {"CopyBank",
     "Copies count bytes from one bank at src_offset to another (or the same) at dest_offset; "
     "overlapping ranges copy exactly.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PeekByte", "The byte (0..255) at offset in a bank.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PeekShort", "The two bytes at offset in a bank, low first, as 0..65535.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PeekInt", "The four bytes at offset in a bank, low first, as an integer.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PeekFloat", "The four bytes at offset in a bank as a float.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PokeByte", "Writes the low 8 bits of value at offset in a bank.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PokeShort", "Writes the low 16 bits of value at offset in a bank, low byte first.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PokeInt", "Writes value as four bytes at offset in a bank, low first.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"PokeFloat", "Writes a float as four bytes at offset in a bank.",
     "\"Bank does not exist\"; \"Offset out of range\"", ""},
    {"ReadBytes",
     "Reads up to count bytes from an open file into a bank at offset; gives how many were read.",
     "\"Bank does not exist\"; \"File does not exist\"; \"Offset out of range\"", ""},
    {"WriteBytes",
     "Writes count bytes of a bank from offset to an open file; gives how many were written.",
     "\"Bank does not exist\"; \"File does not exist\"; \"Offset out of range\"", ""},
};

// Defaults described here come from the registration texts in linkExtrasCommands. Rand is
// registered with to=1, so the sample Rand(6) reaches the handler as from 6, to 1, which is the
// "from 1 to it" case. Both buffers of CopyRect default to 0, the current buffer.
const CommandDoc kMore[] = {
    {"Rand",
     "A random integer from from to to, both included; with one argument, from 1 to it. It "
     "shares `Rnd`'s generator and `SeedRnd`.",
     "", "die = Rand(6)"},
    {"HidePointer", "Hides the mouse pointer over the program's window.", "", ""},
    {"ShowPointer", "Shows the mouse pointer again.", "", ""},
    {"MouseZ", "How far the mouse wheel has turned since the program started, in notches.", "", ""},
    {"MouseZSpeed", "How far the mouse wheel turned since the last `MouseZSpeed`.", "", ""},
    {"CommandLine",
     "The arguments the program was started with, joined by single spaces (\"\" for none).", "",
     ""},
    {"CopyRect",
     "Copies the rectangle width x height at (src_x, src_y) of one buffer to (dest_x, dest_y) "
     "of another (0: the current buffer), clipped to both.",
     "\"Buffer does not exist\"",
     "CopyRect 0, 0, 64, 64, 100, 100, ImageBuffer(map), BackBuffer()"},
};

// Each section pairs a title and an introduction with one of the tables above, so the tables must
// be defined before this list. A new entry in either table needs no change here; a new table needs
// a section of its own to be reached through extrasCommandDocs.
const CommandDocSection kSections[] = {
    {"Banks",
     "Banks are blocks of bytes read and written by offset, in every run checked against "
     "their size.",
     kBanks},
    {"More commands",
     "The wheel, the pointer, the command line, whole numbers at random and "
     "copies between buffers.",
     kMore},
};

}  // namespace

// The span only points at kSections and copies nothing. It stays valid after the call because the
// array has static storage, and its length comes from the array's type, so adding a section needs
// no count to be updated.
std::span<const CommandDocSection> extrasCommandDocs() {
  return kSections;
}

}  // namespace kx
