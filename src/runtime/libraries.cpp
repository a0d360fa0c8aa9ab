// The list of command libraries in start order and the system texts' registrar.
#include "runtime/libraries.h"

#include <algorithm>
#include <utility>

namespace kx {
namespace {

// Built on first use, so a library may be added during static initialization; the pointers are
// borrowed, never deleted here.
std::vector<std::pair<StartRank, CommandLibrary*>>& ranked() {
  static std::vector<std::pair<StartRank, CommandLibrary*>> libs;
  return libs;
}

// The libraries of ranked() without their ranks, rebuilt on every add so that commandLibraries()
// can return a reference.
std::vector<CommandLibrary*>& ordered() {
  static std::vector<CommandLibrary*> libs;
  return libs;
}

void (*gSystemCommands)(const Register&) = nullptr;

}  // namespace

void addCommandLibrary(CommandLibrary* library, StartRank rank) {
  auto& libs = ranked();
  for (auto& entry : libs)
    if (entry.second == library) return;
  libs.emplace_back(rank, library);
  // Stable, so equal ranks keep the order they were added in: Sound, Core A, Core B becomes Core
  // A, Core B, Sound.
  std::stable_sort(libs.begin(), libs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Refilled in place: references from commandLibraries() stay valid, but iterators into it do
  // not.
  ordered().clear();
  for (auto& entry : libs) ordered().push_back(entry.second);
}

void setSystemCommands(void (*link)(const Register& reg)) {
  gSystemCommands = link;
}

const std::vector<CommandLibrary*>& commandLibraries() {
  return ordered();
}

void registerAllSymbols(const Register& reg) {
  for (auto& [rank, lib] : ranked())
    if (rank != StartRank::Extras) lib->link(reg);
  if (gSystemCommands) gSystemCommands(reg);
}

void registerExtraSymbols(const Register& reg) {
  for (auto& [rank, lib] : ranked())
    if (rank == StartRank::Extras) lib->link(reg);
}

}  // namespace kx
