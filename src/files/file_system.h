// FileSystem: the file library's service object, made by the host's device factory. It keeps
// the sets of open FileStreams and DirScans (whose addresses are the program's handles) and
// runs the file-system commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/dir_scan.h"
#include "files/file_stream.h"
#include "host/host_device.h"
#include "runtime/handles.h"

namespace kx {

class FileSystem final : public HostDevice {
 public:
  FileSystem() = default;
  ~FileSystem() override;  // closes everything still open
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // File streams. openFile returns null when the file cannot be opened, with the reason in
  // why when given.
  FileStream* openFile(std::string_view name, FileStream::Mode mode, std::string* why = nullptr);
  // Closes (flushing) and frees a stream of the set; anything else is ignored.
  void closeFile(FileStream* file);
  // file if it is in the set, else null.
  FileStream* findFile(FileStream* file) const;
  // The stream behind a program's handle; a handle outside the set raises "File does not exist".
  FileStream& checkedFile(int32_t handle) const {
    return checkedHandle(files_, handle, "File does not exist");
  }

  // Directory listings. openDir returns null when the directory cannot be listed, with the
  // reason in why when given.
  DirScan* openDir(std::string_view dirname, std::string* why = nullptr);
  void closeDir(DirScan* dir);
  DirScan* findDir(DirScan* dir) const;
  // The listing behind a program's handle; a handle outside the set raises
  // "Directory does not exist".
  DirScan& checkedDir(int32_t handle) const {
    return checkedHandle(dirs_, handle, "Directory does not exist");
  }

  // File-system commands. Failures leave everything as it was and report nothing.
  std::string currentDir() const;
  void changeDir(std::string_view path);
  void createDir(std::string_view path);
  void deleteDir(std::string_view path);
  // The size (low 32 bits) of the first entry matching the pattern; 0 for none or a directory.
  int32_t fileSize(std::string_view pattern) const;
  // 0 nothing there, 1 a file, 2 a directory.
  int32_t fileType(std::string_view path) const;
  void copyFile(std::string_view from, std::string_view to);
  void deleteFile(std::string_view path);

  // Closes every DirScan, then every FileStream (flushing what was written).
  void closeAll();

  size_t openFileCount() const { return files_.size(); }
  size_t openDirCount() const { return dirs_.size(); }

 private:
  HandleSet<FileStream> files_;
  HandleSet<DirScan> dirs_;
};

}  // namespace kx
