// The file library: file streams, directory listings and file-system commands, all served by
// the FileSystem that the host's device factory opens when the library starts.
#pragma once

#include "files/file_system.h"
#include "runtime/command_library.h"

namespace kx {

// The FileSystem of the running program.
FileSystem& activeFileSystem();

CommandLibrary& filesLibrary();

}  // namespace kx
