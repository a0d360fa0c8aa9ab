// DirScan: a directory listing handed out one entry name at a time, in the file system's own
// order with "." and ".." included, then empty names for ever.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files/directories.h"

namespace kx {

// The search pattern that lists a directory: the name followed by "*" when it ends in a
// separator ('/' or '\'), else by "/*". An empty name therefore lists the root.
std::string listingPattern(std::string_view dirname);

class DirScan {
 public:
  // Starts listing dirname; null if it cannot be listed.
  static std::unique_ptr<platform::FileSearch> startListing(std::string_view dirname,
                                                            std::string& first);
  DirScan(std::unique_ptr<platform::FileSearch> search, std::string first);

  // The pending entry's name, moving on to the next one; empty once the listing is done.
  std::string next();
  bool finished() const { return !search_; }

 private:
  std::unique_ptr<platform::FileSearch> search_;  // null once exhausted
  std::string pending_;
};

}  // namespace kx
