// The core language library: strings, objects, arrays, data statements and numeric helpers.
#include "language/string_symbols.h"
#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "runtime/libraries.h"

namespace kx {
namespace {

class CoreLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override { linkStringSymbols(reg); }
  bool create(std::string&) override {
    string_pool::start();
    return true;
  }
  void destroy() override {
    string_pool::stop();
    trackedFreeAll();
  }
};

}  // namespace

CommandLibrary& coreLibrary() {
  static CoreLibrary lib;
  return lib;
}

}  // namespace kx
