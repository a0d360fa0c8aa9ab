// Live handle sets: the objects of one kind whose addresses the program holds as handles. Every
// handle-taking command looks its handle up here in every run, debug or not, so a stale, forged
// or zero handle raises the command's "... does not exist" error instead of reaching memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/errors.h"
#include "runtime/ptr32.h"

namespace kx {

// A set of non-zero 32-bit addresses: open addressing with linear probing in a power-of-two table
// kept at most half full, Fibonacci hashing, and deletion by shifting later entries back (no
// tombstones), so a lookup is a multiply, a shift and usually one comparison.
class AddressSet {
 public:
  bool contains(uint32_t key) const {
    if (key == 0 || slots_.empty()) return false;
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      const uint32_t k = slots_[i];
      if (k == key) return true;
      if (k == 0) return false;
    }
  }
  // False if key is 0 or already present.
  bool insert(uint32_t key);
  // False if key was not present.
  bool erase(uint32_t key);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The present keys, in no particular order.
  std::vector<uint32_t> keys() const;
  void clear();

 private:
  size_t home(uint32_t key) const {
    return static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  void grow();

  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t size_ = 0;
};

// The live objects of one kind, keyed by the address that is their handle.
template <class T>
class HandleSet {
 public:
  void add(T* object) { set_.insert(addr32(object)); }
  // False (and nothing done) if object was not live.
  bool remove(T* object) { return set_.erase(addr32(object)); }
  bool contains(const T* object) const { return set_.contains(addr32(object)); }
  // The live object behind handle, or null for zero, stale or forged handles.
  T* find(int32_t handle) const {
    return set_.contains(static_cast<uint32_t>(handle)) ? fromHandle<T>(handle) : nullptr;
  }
  size_t size() const { return set_.size(); }
  bool empty() const { return set_.empty(); }
  // The live objects, copied out so the caller may free them while walking the list.
  std::vector<T*> objects() const {
    std::vector<T*> out;
    for (uint32_t k : set_.keys()) out.push_back(reinterpret_cast<T*>(static_cast<uintptr_t>(k)));
    return out;
  }
  void clear() { set_.clear(); }

 private:
  AddressSet set_;
};

// The live object behind handle; otherwise raises doesNotExist (a runtime error such as
// "File does not exist": a literal that stays valid).
template <class T>
T& checkedHandle(const HandleSet<T>& set, int32_t handle, const char* doesNotExist) {
  T* object = set.find(handle);
  if (!object) runtimeError(doesNotExist);
  return *object;
}

}  // namespace kx
