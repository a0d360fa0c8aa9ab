// The device factory's file-system slot: one FileSystem per host, made when the file library
// starts and destroyed, with everything it still has open, when it stops.
#include "files/file_system.h"
#include "host/host_system.h"

namespace kx {

FileSystem* HostSystem::openFileSystem() {
  if (fileSystem_) return nullptr;
  fileSystem_ = new FileSystem();
  return fileSystem_;
}

void HostSystem::closeFileSystem(FileSystem* fs) {
  if (!fs || fs != fileSystem_) return;
  delete fs;  // closes every DirScan, then every FileStream
  fileSystem_ = nullptr;
}

}  // namespace kx
