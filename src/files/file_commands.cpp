// The file stream commands: handlers convert the program's arguments, check handles in every
// run and call FileStream and FileSystem.
#include "files/file_commands.h"

#include "files/files_library.h"
#include "host/load_failure.h"
#include "language/strings.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

// The stream behind a handle; a handle outside the file set is an error in every run.
FileStream& stream(int32_t handle) {
  // Raises instead of returning null, so the handlers below use the result unchecked. The
  // reference is good until the file is closed, which is why each command looks it up afresh.
  return activeFileSystem().checkedFile(handle);
}

// Shared by the three open commands, which differ in mode alone; command serves just to name the
// caller in the failure report. The reason in why is set when the open fails, so it is read inside
// the null check.
int32_t openHandle(const char* command, Str name, FileStream::Mode mode) {
  const std::string file = takeString(name);
  std::string why;
  FileStream* stream = activeFileSystem().openFile(file, mode, &why);
  if (!stream) reportLoadFailure(command, file, why);
  return handleOf(stream);
}

int32_t cmdOpenFile(Str name) {
  return openHandle("OpenFile", name, FileStream::Mode::ReadWrite);
}
int32_t cmdReadFile(Str name) {
  return openHandle("ReadFile", name, FileStream::Mode::Read);
}
int32_t cmdWriteFile(Str name) {
  // Mode Write empties an existing file at the open itself, before a single byte is written.
  return openHandle("WriteFile", name, FileStream::Mode::Write);
}

void cmdCloseFile(int32_t file) {
  // Does not use stream(), which would raise: a handle outside the set, such as one already
  // closed, is ignored by closeFile.
  activeFileSystem().closeFile(fromHandle<FileStream>(file));
}

int32_t cmdFilePos(int32_t file) {
  return stream(file).position();
}
int32_t cmdEof(int32_t file) {
  // Has to try reading a byte and push it back, so it can set the stream's error state and counts
  // as a read for the next write's repositioning.
  return stream(file).eof() ? 1 : 0;
}
int32_t cmdSeekFile(int32_t file, int32_t pos) {
  // After an earlier failure this gives 0 even though the position moves, because seeking does not
  // clear the error state.
  return stream(file).seek(pos) ? 1 : 0;
}
int32_t cmdReadByte(int32_t file) {
  return stream(file).readByte();
}
int32_t cmdReadShort(int32_t file) {
  return stream(file).readShort();
}
int32_t cmdReadInt(int32_t file) {
  return stream(file).readInt();
}
float cmdReadFloat(int32_t file) {
  return stream(file).readFloat();
}
Str cmdReadLine(int32_t file) {
  return makeString(stream(file).readLine());
}
Str cmdReadString(int32_t file) {
  return makeString(stream(file).readString());
}
void cmdWriteByte(int32_t file, int32_t value) {
  // The value is cut to its low 8 bits, not clamped: 300 is written as 44, and -1 reads back as
  // 255.
  stream(file).writeByte(value);
}
void cmdWriteShort(int32_t file, int32_t value) {
  // Cut to the low 16 bits in the same way: 70000 is written as 4464, and -1 reads back as 65535.
  stream(file).writeShort(value);
}
void cmdWriteInt(int32_t file, int32_t value) {
  stream(file).writeInt(value);
}
void cmdWriteFloat(int32_t file, float value) {
  stream(file).writeFloat(value);
}

void cmdWriteLine(int32_t file, Str text) {
  // Looking up the stream first makes a bad handle raise its error before the text is converted.
  FileStream& f = stream(file);
  f.writeLine(takeString(text));
}

void cmdWriteString(int32_t file, Str text) {
  FileStream& f = stream(file);
  // The converted text is a temporary that lives until this statement ends, long enough for the
  // view writeString takes.
  f.writeString(takeString(text));
}

}  // namespace

void linkFileCommands(const Register& reg) {
  // Signs spell the types as in the directory commands, with # for float: "WriteFloat%file#float"
  // has no leading sign, so it returns nothing and takes an int32_t and a float, in the handler's
  // order.
  reg("%OpenFile$filename", KX_HANDLER(cmdOpenFile));
  reg("%ReadFile$filename", KX_HANDLER(cmdReadFile));
  reg("%WriteFile$filename", KX_HANDLER(cmdWriteFile));
  reg("CloseFile%file", KX_HANDLER(cmdCloseFile));
  reg("%FilePos%file", KX_HANDLER(cmdFilePos));
  reg("%Eof%file", KX_HANDLER(cmdEof));
  reg("%SeekFile%file%pos", KX_HANDLER(cmdSeekFile));
  reg("%ReadByte%file", KX_HANDLER(cmdReadByte));
  reg("%ReadShort%file", KX_HANDLER(cmdReadShort));
  reg("%ReadInt%file", KX_HANDLER(cmdReadInt));
  reg("#ReadFloat%file", KX_HANDLER(cmdReadFloat));
  reg("$ReadLine%file", KX_HANDLER(cmdReadLine));
  reg("$ReadString%file", KX_HANDLER(cmdReadString));
  reg("WriteByte%file%byte", KX_HANDLER(cmdWriteByte));
  reg("WriteShort%file%short", KX_HANDLER(cmdWriteShort));
  reg("WriteInt%file%int", KX_HANDLER(cmdWriteInt));
  reg("WriteFloat%file#float", KX_HANDLER(cmdWriteFloat));
  reg("WriteLine%file$string", KX_HANDLER(cmdWriteLine));
  reg("WriteString%file$string", KX_HANDLER(cmdWriteString));
}

}  // namespace kx
