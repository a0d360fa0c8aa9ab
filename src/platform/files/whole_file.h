// Reading a whole file into memory in one go: at the size the file has when it is opened, then
// whatever follows (a file that grows meanwhile, or one whose size is not known beforehand).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/system/failure_reason.h"

namespace kx::platform {

// Replaces bytes with the whole file; false, with errno set, when it cannot be opened or read
// (a directory cannot) or holds more than maxBytes (EFBIG). A pipe is read to its end.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                   size_t maxBytes = std::numeric_limits<size_t>::max());

// What openRegularFile leaves in errno for a file that is neither a regular file nor a folder.
inline constexpr int kNotRegularFile = ENODEV;

// Opens a file for reading only when it is a regular file, without blocking on the way (a FIFO
// without a writer, a device): the descriptor (close-on-exec, reads that block as usual), or -1
// with errno set: the open's own errors, EISDIR for a folder, kNotRegularFile for anything else.
// Files that a program names are opened here, so a name cannot make a load wait for ever.
int openRegularFile(const std::string& path);

// Why openRegularFile or a read of its file failed, in the words of a load-failure report:
// failureReason's, and "not a regular file" for kNotRegularFile.
inline std::string regularFileFailure(int error) {
  return error == kNotRegularFile ? "not a regular file" : failureReason(error);
}

// readWholeFile of a regular file only, opened as openRegularFile opens it.
bool readRegularFile(const std::string& path, std::vector<uint8_t>& bytes,
                     size_t maxBytes = std::numeric_limits<size_t>::max());
// The same from a descriptor, read from where it stands; the descriptor stays open.
bool readRegularFile(int fd, std::vector<uint8_t>& bytes,
                     size_t maxBytes = std::numeric_limits<size_t>::max());

}  // namespace kx::platform
