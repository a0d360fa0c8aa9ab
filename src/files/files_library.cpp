#include "files/files_library.h"

#include <cstdio>
#include <cstdlib>

#include "host/host_system.h"
#include "runtime/libraries.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

FileSystem* gFileSystem = nullptr;

class FilesLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    linkFileCommands(reg);
    linkDirCommands(reg);
  }
  bool create(std::string& cause) override {
    gFileSystem = host().openFileSystem();
    if (!gFileSystem) {
      cause = "the file system could not be opened";
      return false;
    }
    return true;
  }
  void destroy() override {
    if (gFileSystem) host().closeFileSystem(gFileSystem);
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
