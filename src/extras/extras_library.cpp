// The extras library's texts, and its banks, freed with everything in them when a program ends.
#include "extras/extras_library.h"

#include "extras/bank.h"
#include "extras/bank_commands.h"
#include "extras/extras_commands.h"

namespace kx {
namespace {

// Made once and never destroyed, so no bank outlives the low window at the process's exit.
BankSet& banks() {
  static BankSet* set = new BankSet;
  return *set;
}

class ExtrasLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    linkExtrasCommands(reg);
    linkBankCommands(reg);
  }
  bool create(std::string&) override {
    banks().freeAll();
    return true;
  }
  void destroy() override { banks().freeAll(); }
};

}  // namespace

BankSet& activeBanks() {
  return banks();
}

CommandLibrary& extrasLibrary() {
  static ExtrasLibrary lib;
  return lib;
}

}  // namespace kx
