/*
 * Settles on a compose cache directory from the environment and exports it through XCOMPOSECACHE
 * only once the directory is known to exist.
 */
#include "platform/video/compose_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace kx::platform {
namespace {

// Makes every missing directory of an absolute path, each private to the user.
bool makeDirectories(const std::string& path) {
  // Searching from 1 skips the root slash; /a/b makes /a, then /a/b, where slash is npos and
  // substr takes the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // mkdir also gives EEXIST for a plain file, so the full path must still prove to be a directory.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string useComposeCache() {
  if (const char* set = std::getenv("XCOMPOSECACHE")) return set;
  if (!std::getenv("DISPLAY")) return {};  // only the X library reads it
  std::string dir;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && xdg[0] == '/')
    dir = xdg;
  else if (home && home[0] == '/')
    dir = std::string(home) + "/.cache";
  else
    return {};
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir += "/kestrix/compose";
  if (!makeDirectories(dir)) return {};
  setenv("XCOMPOSECACHE", dir.c_str(), 0);
  return dir;
}

}  // namespace kx::platform
