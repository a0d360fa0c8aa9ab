// The file command library: its texts, and the file system it takes from the host's device
// factory at start and closes, with everything still open, at stop.
#include "files/files_library.h"

#include <cstdio>
#include <cstdlib>

#include "files/dir_commands.h"
#include "files/file_commands.h"
#include "host/device_library.h"

namespace kx {
namespace {

class FilesLibrary final : public DeviceLibrary<FileSystem> {
 public:
  FilesLibrary() : DeviceLibrary(DeviceKind::FileSystem, "the file system") {
    HostSystem::registerDeviceMaker(DeviceKind::FileSystem,
                                    [](HostSystem&, std::string&) -> std::unique_ptr<HostDevice> {
                                      return std::make_unique<FileSystem>();
                                    });
  }
  void link(const Register& reg) override {
    linkFileCommands(reg);
    linkDirCommands(reg);
  }
};

FilesLibrary& theLibrary() {
  static FilesLibrary lib;
  return lib;
}

}  // namespace

FileSystem& activeFileSystem() {
  FileSystem* fs = theLibrary().device();
  if (!fs) {
    std::fprintf(stderr, "kestrix: a file command ran without the file library\n");
    std::abort();
  }
  return *fs;
}

CommandLibrary& filesLibrary() {
  return theLibrary();
}

}  // namespace kx
