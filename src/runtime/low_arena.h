// The low window: memory below 2 GiB for everything whose address compiled code sees or stores
// (module code, the program stack, pool blocks, array stores, handle-bearing objects).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace kx {

class LowArena {
 public:
  // Allocates n bytes aligned to 16 below 2 GiB. Never returns null: when the low window cannot
  // hold n more bytes it throws std::bad_alloc, which a command's handler turns into the runtime
  // error "Out of memory".
  static void* allocate(size_t n);
  // Gives a block back. A block whose header was written over, or one freed already, is left
  // alone (never handed out twice).
  static void deallocate(void* p);
  // Zero-filled memory that may be executed (module code, jump stubs); never freed.
  static void* allocateCode(size_t n);
  // Bytes currently handed out (for statistics and leak checks in tests).
  static size_t bytesInUse();
};

// Creates and destroys objects whose addresses become handles.
template <class T, class... Args>
T* lowNew(Args&&... args) {
  void* mem = LowArena::allocate(sizeof(T));
  return new (mem) T(std::forward<Args>(args)...);
}

template <class T>
void lowDelete(T* p) {
  if (!p) return;
  p->~T();
  LowArena::deallocate(p);
}

// Reserves a region below 2 GiB directly from the system (for the program stack).
void* reserveLow(size_t bytes);
void releaseLow(void* p, size_t bytes);

}  // namespace kx
