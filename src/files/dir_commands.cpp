// The directory and file-system commands: handlers convert the program's arguments, check
// DirScan handles in every run and call FileSystem.
#include "files/dir_commands.h"

#include "files/files_library.h"
#include "host/load_failure.h"
#include "language/strings.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

// The name is converted once and kept, because both the open and the failure report need it. On
// failure the null scan goes through handleOf as well, and the program sees it as 0.
int32_t cmdReadDir(Str name) {
  const std::string dir = takeString(name);
  std::string why;
  DirScan* scan = activeFileSystem().openDir(dir, &why);
  if (!scan) reportLoadFailure("ReadDir", dir, why);
  return handleOf(scan);
}

// Goes past checkedDir, unlike NextFile: closeDir frees just what is in the live set, so 0 or a
// second close of the same handle does nothing.
void cmdCloseDir(int32_t dir) {
  activeFileSystem().closeDir(fromHandle<DirScan>(dir));
}

Str cmdNextFile(int32_t dir) {
  // A listing that has run dry stays in the set and keeps giving empty names; it is CloseDir that
  // makes the handle an error here.
  return makeString(activeFileSystem().checkedDir(dir).next());
}

Str cmdCurrentDir() {
  return makeString(activeFileSystem().currentDir());
}
void cmdChangeDir(Str path) {
  activeFileSystem().changeDir(takeString(path));
}
void cmdCreateDir(Str path) {
  activeFileSystem().createDir(takeString(path));
}
void cmdDeleteDir(Str path) {
  activeFileSystem().deleteDir(takeString(path));
}
int32_t cmdFileSize(Str path) {
  return activeFileSystem().fileSize(takeString(path));
}
int32_t cmdFileType(Str path) {
  return activeFileSystem().fileType(takeString(path));
}

void cmdCopyFile(Str from, Str to) {
  // Converted in its own statement, since C++ leaves the order of two conversions inside one
  // argument list open.
  std::string source = takeString(from);
  activeFileSystem().copyFile(source, takeString(to));
}

void cmdDeleteFile(Str path) {
  activeFileSystem().deleteFile(takeString(path));
}

}  // namespace

void linkDirCommands(const Register& reg) {
  // A leading sign gives the result type and each later sign starts a parameter: % is int32_t, $
  // is Str. This one takes a Str and returns int32_t, so a handler's signature must change
  // together with its string.
  reg("%ReadDir$dirname", KX_HANDLER(cmdReadDir));
  reg("CloseDir%dir", KX_HANDLER(cmdCloseDir));
  reg("$NextFile%dir", KX_HANDLER(cmdNextFile));
  reg("$CurrentDir", KX_HANDLER(cmdCurrentDir));
  reg("ChangeDir$dir", KX_HANDLER(cmdChangeDir));
  reg("CreateDir$dir", KX_HANDLER(cmdCreateDir));
  reg("DeleteDir$dir", KX_HANDLER(cmdDeleteDir));
  reg("%FileSize$file", KX_HANDLER(cmdFileSize));
  reg("%FileType$file", KX_HANDLER(cmdFileType));
  reg("CopyFile$file$to", KX_HANDLER(cmdCopyFile));
  reg("DeleteFile$file", KX_HANDLER(cmdDeleteFile));
}

}  // namespace kx
