// The descriptions of the file library's commands for the command reference and
// `kxc --help-command` (see runtime/command_docs.h). A command registered in
// file_commands.cpp or dir_commands.cpp is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Each entry holds the command's name, its description, the error it can raise and an example,
// with an empty string where there is none. The name is the registered one without type signs or
// parameters: "%ReadFile$filename" is ReadFile here. Entries do not follow the registration order,
// so match them by name. The error text repeats the message in FileSystem::checkedFile, quotes
// included, and must change with it; the three opens and CloseFile leave it empty because they do
// not go through that check.
const CommandDoc kStreams[] = {
    {"ReadFile", "Opens a file for reading and gives its handle, or 0 when it cannot be opened.",
     "", "f = ReadFile(\"scores.txt\")\nIf f\n  best = Int(ReadLine(f))\n  CloseFile f\nEndIf"},
    {"WriteFile",
     "Creates a file, or empties one that exists, for writing, and gives its handle (0 when it "
     "cannot).",
     "", "f = WriteFile(\"scores.txt\")\nWriteLine f, best\nCloseFile f"},
    {"OpenFile",
     "Opens a file that exists for reading and writing, at its start; gives its handle or 0.", "",
     ""},
    {"CloseFile",
     "Writes out what is pending and closes a file; a handle of no open file is ignored.", "", ""},
    {"FilePos", "The byte offset from the start of a file that the next read or write is at.",
     "\"File does not exist\"", ""},
    {"SeekFile", "Moves to byte offset pos from the start of a file; 1 when that worked, else 0.",
     "\"File does not exist\"", ""},
    {"Eof",
     "1 when no more can be read from a file (its end, or a read or write that failed), else 0.",
     "\"File does not exist\"", "While Not Eof(f)\n  DebugLog ReadLine(f)\nWend"},
    {"ReadByte", "Reads one byte, 0..255 (0 at the end).", "\"File does not exist\"", ""},
    {"ReadShort", "Reads two bytes, low first, as 0..65535.", "\"File does not exist\"", ""},
    {"ReadInt", "Reads four bytes, low first, as a signed integer.", "\"File does not exist\"", ""},
    {"ReadFloat", "Reads four bytes as a float, as `WriteFloat` wrote it.",
     "\"File does not exist\"", ""},
    {"ReadLine",
     "Reads a line of text up to its end (LF, CR LF or a lone CR, which are dropped) or the "
     "file's end.",
     "\"File does not exist\"", ""},
    {"ReadString",
     "Reads a string as `WriteString` writes it: its length in four bytes, then its bytes.",
     "\"File does not exist\"", ""},
    {"WriteByte", "Writes the low 8 bits of byte.", "\"File does not exist\"", ""},
    {"WriteShort", "Writes the low 16 bits of short, low byte first.", "\"File does not exist\"",
     ""},
    {"WriteInt", "Writes an integer as four bytes, low first.", "\"File does not exist\"", ""},
    {"WriteFloat", "Writes a float as four bytes.", "\"File does not exist\"", ""},
    {"WriteLine", "Writes a string followed by CR LF.", "\"File does not exist\"", ""},
    {"WriteString", "Writes a string's length in four bytes, then its bytes.",
     "\"File does not exist\"", ""},
};

// Descriptions refer to parameters by their registered names: "dir" in ChangeDir comes from
// "ChangeDir$dir", and "to" in CopyFile from "CopyFile$file$to", so renaming a parameter means
// rewording its entry. The ReadDir example stops at the first empty name, which is how a listing
// signals its end, and then still calls CloseDir: running dry closes the platform's search, but
// the DirScan stays in the live set until it is closed.
const CommandDoc kFolders[] = {
    {"ReadDir",
     "Starts listing a folder's entries (\".\" and \"..\" among them) and gives the listing's "
     "handle, or 0 when the folder cannot be read.",
     "",
     "d = ReadDir(CurrentDir())\nRepeat\n  name$ = NextFile(d)\n  If name$ = \"\" Then Exit\n"
     "  DebugLog name$\nForever\nCloseDir d"},
    {"NextFile", "The name of a listing's next entry, or \"\" after the last.",
     "\"Directory does not exist\"", ""},
    {"CloseDir", "Ends a listing; a handle of no listing is ignored.", "", ""},
    {"CurrentDir", "The program's current folder as a full path, or \"\" when it cannot be found.",
     "", ""},
    {"ChangeDir", "Makes dir the current folder, which relative file names start from.", "", ""},
    {"CreateDir", "Makes a folder.", "", ""},
    {"DeleteDir", "Removes a folder, which must be empty.", "", ""},
    {"FileSize", "The size of a file in bytes; 0 for a folder or a name where nothing is.", "", ""},
    {"FileType", "What is at a name: 0 nothing, 1 a file, 2 a folder.", "",
     "If FileType(\"save.dat\") = 1 Then DebugLog \"a saved game is there\""},
    {"CopyFile", "Copies a file to the name to, replacing a file there.", "", ""},
    {"DeleteFile", "Deletes a file.", "", ""},
};

// Groups the two tables under a title and an introduction, so a new entry in either table needs no
// change here, while a new table has to be added to be listed. The tables must be defined above
// this point. The low-byte-first rule in the first introduction is what readLittleEndian and
// writeLittleEndian do: 258 written with WriteShort is stored as the bytes 2, 1.
const CommandDocSection kSections[] = {
    {"Files",
     "Files are read and written as streams of bytes through a handle. Numbers are stored low "
     "byte first; a read past the end gives 0 or \"\" and raises no error.",
     kStreams},
    {"Folders", "Listing folders and managing files by name. None of these raises an error.",
     kFolders},
};

}  // namespace

std::span<const CommandDocSection> filesCommandDocs() {
  // Returns a view, not a copy. That holds after the return because the array has static storage,
  // and the span takes its length from the array, so an added section is included without a count
  // to update.
  return kSections;
}

}  // namespace kx
