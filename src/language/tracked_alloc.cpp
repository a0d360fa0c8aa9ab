// The tracked allocator: blocks in the low window recorded in one set, so the core library's
// stop can free every block the program left behind.
#include "language/tracked_alloc.h"

#include <cstring>
#include <set>

#include "runtime/low_arena.h"

namespace kx {
namespace {
std::set<void*>& registry() {
  static std::set<void*> blocks;
  return blocks;
}
}  // namespace

void* trackedAlloc(size_t bytes) {
  void* p = LowArena::allocate(bytes);
  try {
    registry().insert(p);
  } catch (...) {
    LowArena::deallocate(p);
    throw;
  }
  std::memset(p, 0, bytes);
  return p;
}

void trackedFree(void* block) {
  if (registry().erase(block)) LowArena::deallocate(block);
}

void trackedFreeAll() {
  for (void* p : registry()) LowArena::deallocate(p);
  registry().clear();
}

size_t trackedBlockCount() {
  return registry().size();
}

}  // namespace kx
