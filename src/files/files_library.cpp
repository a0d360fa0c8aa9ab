// The file command library: its texts, and the file system it takes from the host's device
// factory at start and closes, with everything still open, at stop.
#include "files/files_library.h"

#include <cstdio>
#include <cstdlib>

#include "host/host_system.h"

namespace kx {
namespace {

FileSystem* gFileSystem = nullptr;

class FilesLibrary final : public CommandLibrary {
 public:
  FilesLibrary() {
    HostSystem::registerDeviceMaker(DeviceKind::FileSystem,
                                    [](HostSystem&, std::string&) -> std::unique_ptr<HostDevice> {
                                      return std::make_unique<FileSystem>();
                                    });
  }
  void link(const Register& reg) override {
    linkFileCommands(reg);
    linkDirCommands(reg);
  }
  bool create(std::string& cause) override {
    gFileSystem = static_cast<FileSystem*>(host().openDevice(DeviceKind::FileSystem, cause));
    if (!gFileSystem) {
      cause = "the file system could not be opened";
      return false;
    }
    return true;
  }
  void destroy() override {
    if (HostSystem* h = hostIfAny()) h->closeDevice(gFileSystem);
    gFileSystem = nullptr;
  }
};

}  // namespace

FileSystem& activeFileSystem() {
  if (!gFileSystem) {
    std::fprintf(stderr, "kestrix: a file command ran without the file library\n");
    std::abort();
  }
  return *gFileSystem;
}

CommandLibrary& filesLibrary() {
  static FilesLibrary lib;
  return lib;
}

}  // namespace kx
