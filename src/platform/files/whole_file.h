// Reading a whole file into memory in one go: at the size the file has when it is opened, then
// whatever follows (a file that grows meanwhile, or one whose size is not known beforehand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kx::platform {

// Replaces bytes with the whole file; false, with errno set, when it cannot be opened or read
// (a directory cannot) or holds more than maxBytes (EFBIG).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                   size_t maxBytes = std::numeric_limits<size_t>::max());

}  // namespace kx::platform
