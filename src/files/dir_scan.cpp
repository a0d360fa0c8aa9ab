// DirScan: the listing pattern made from a directory name, and the entries handed out one at
// a time from the platform's file search until it runs dry.
#include "files/dir_scan.h"

namespace kx {

std::string listingPattern(std::string_view dirname) {
  std::string pattern(dirname);
  if (!pattern.empty() && (pattern.back() == '\\' || pattern.back() == '/'))
    pattern += "*";
  else
    pattern += "/*";
  return pattern;
}

std::unique_ptr<platform::FileSearch> DirScan::startListing(std::string_view dirname,
                                                            std::string& first) {
  return platform::FileSearch::start(listingPattern(dirname), first);
}

DirScan::DirScan(std::unique_ptr<platform::FileSearch> search, std::string first)
    : search_(std::move(search)), pending_(std::move(first)) {}

std::string DirScan::next() {
  if (!search_) return {};
  std::string name = std::move(pending_);
  pending_.clear();
  if (!search_->next(pending_)) search_.reset();  // closes the directory at once
  return name;
}

}  // namespace kx
