// The reason a file could not be opened or read, in the few plain words a load-failure report
// gives ("no such file", "permission denied"), from the errno the system call left.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace kx::platform {

inline std::string failureReason(int error) {
  switch (error) {
    case 0:
      return "cannot be read";
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "a folder, not a file";
    case EFBIG:
      return "file too large";
    case ENAMETOOLONG:
      return "name too long";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
      return text;
    }
  }
}

}  // namespace kx::platform
