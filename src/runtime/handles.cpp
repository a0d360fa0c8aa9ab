// The address set behind the live handle sets: insertion with growth, and deletion that shifts
// the entries of a probe run back so lookups never meet a hole inside a run.
#include "runtime/handles.h"

namespace kx {

bool AddressSet::insert(uint32_t key) {
  if (key == 0) return false;
  if ((size_ + 1) * 2 > slots_.size()) grow();
  size_t i = home(key);
  for (;; i = (i + 1) & mask_) {
    if (slots_[i] == key) return false;
    if (slots_[i] == 0) break;
  }
  slots_[i] = key;
  ++size_;
  return true;
}

bool AddressSet::erase(uint32_t key) {
  if (key == 0 || slots_.empty()) return false;
  size_t hole = home(key);
  for (;; hole = (hole + 1) & mask_) {
    if (slots_[hole] == key) break;
    if (slots_[hole] == 0) return false;
  }
  // Move back every later entry of the run whose home does not lie after the hole (cyclically),
  // so each entry stays reachable from its home without crossing an empty slot.
  for (size_t j = (hole + 1) & mask_; slots_[j] != 0; j = (j + 1) & mask_) {
    const size_t h = home(slots_[j]);
    const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
    if (stays) continue;
    slots_[hole] = slots_[j];
    hole = j;
  }
  slots_[hole] = 0;
  --size_;
  return true;
}

std::vector<uint32_t> AddressSet::keys() const {
  std::vector<uint32_t> out;
  out.reserve(size_);
  for (uint32_t k : slots_)
    if (k != 0) out.push_back(k);
  return out;
}

void AddressSet::clear() {
  slots_.assign(slots_.size(), 0);
  size_ = 0;
}

void AddressSet::grow() {
  std::vector<uint32_t> old = std::move(slots_);
  const size_t capacity = old.empty() ? 16 : old.size() * 2;
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  shift_ = 64;
  for (size_t c = capacity; c > 1; c >>= 1) --shift_;
  size_ = 0;
  for (uint32_t k : old)
    if (k != 0) insert(k);
}

}  // namespace kx
