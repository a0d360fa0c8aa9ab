// Banks: blocks of bytes a program makes, reads and writes by offset, whose handles are their
// addresses in the low window; and the live set of them, whose handles every bank command checks.
// The bytes themselves live in ordinary memory.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/handles.h"

namespace kx {

class Bank {
 public:
  // The largest bank: 1 GiB, far beyond any use and within every 32-bit offset.
  static constexpr int64_t kMaxSize = int64_t{1} << 30;

  // size bytes, all zero. Raises "Bank size out of range" outside 0..kMaxSize.
  explicit Bank(int32_t size);

  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  // Keeps the bytes that still fit and zero-fills the new ones; the same size check as made.
  void resize(int32_t size);

  // Raises "Offset out of range" unless offset and count are not negative and the count bytes
  // from offset lie inside the bank.
  void checkRange(int32_t offset, int32_t count) const;

  // Little-endian reads and writes of 1, 2 or 4 bytes, the range checked first. Byte and
  // short read unsigned; writes keep the value's low bytes.
  int32_t peek(int32_t offset, int width) const;
  void poke(int32_t offset, int width, int32_t value);
  float peekFloat(int32_t offset) const;
  void pokeFloat(int32_t offset, float value);

  // Copies count bytes from src at srcOffset to dest at destOffset, both ranges checked; the
  // copy is exact when the two ranges overlap in one bank.
  static void copy(const Bank& src, int32_t srcOffset, Bank& dest, int32_t destOffset,
                   int32_t count);

 private:
  static void checkSize(int32_t size);
  std::vector<uint8_t> bytes_;
};

// The live banks of the run in progress.
class BankSet {
 public:
  BankSet() = default;
  ~BankSet() { freeAll(); }
  BankSet(const BankSet&) = delete;
  BankSet& operator=(const BankSet&) = delete;

  // A new bank of size zero bytes in the low window, added to the set.
  Bank* create(int32_t size);
  // Frees a bank of the set; anything else is ignored.
  void free(Bank* bank);
  Bank* find(int32_t handle) const { return banks_.find(handle); }
  // The bank behind a handle; a handle outside the set raises "Bank does not exist".
  Bank& checked(int32_t handle) const {
    return checkedHandle(banks_, handle, "Bank does not exist");
  }
  void freeAll();
  size_t size() const { return banks_.size(); }

 private:
  HandleSet<Bank> banks_;
};

}  // namespace kx
