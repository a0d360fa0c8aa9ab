// 32-bit addresses as compiled code sees them: every record a module can hold a pointer to
// lives below 2 GiB, so a pointer travels as one 32-bit word. Ptr32 is passed and returned
// exactly like a uint32_t, so handlers can take it as a parameter type.
#pragma once

#include <cstdint>

namespace kx {

template <class T>
struct Ptr32 {
  uint32_t addr = 0;

  static Ptr32 of(const T* p) {
    return Ptr32{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))};
  }
  T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(addr)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return addr != 0; }
};

// A handle is an object's address as a signed 32-bit integer; 0 means none.
template <class T>
int32_t handleOf(const T* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
}

template <class T>
T* fromHandle(int32_t handle) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint32_t>(handle)));
}

// Address of a 32-bit word in the low window.
inline uint32_t* wordAt(uint32_t addr) {
  return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(addr));
}

template <class T>
uint32_t addr32(const T* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace kx
