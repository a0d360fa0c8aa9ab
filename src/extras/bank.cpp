// Banks and their live set: sizes and ranges checked in every run, since a bank is raw memory.
#include "extras/bank.h"

#include <cstring>

#include "runtime/errors.h"
#include "runtime/low_arena.h"
#include "runtime/memory_limit.h"

namespace kx {

// Making and resizing a bank pass through checkSize, while peeks, pokes and copies pass through
// checkRange before a byte is touched. The float forms move their bit pattern through the
// four-byte peek and poke. BankSet makes the Bank objects, records them and deletes them.
Bank::Bank(int32_t size) {
  checkSize(size);
  bytes_.assign(static_cast<size_t>(size), 0);
}

void Bank::checkSize(int32_t size) {
  // Tested before the cast below, which would turn a size of -1 into a huge unsigned request.
  if (size < 0 || size > kMaxSize) runtimeError("Bank size out of range");
  checkMemoryRequest(static_cast<uint64_t>(size));
}

void Bank::resize(int32_t size) {
  checkSize(size);
  bytes_.resize(static_cast<size_t>(size), 0);
}

void Bank::checkRange(int32_t offset, int32_t count) const {
  // Added in 64 bits, since offset 2147483647 plus count 4 would overflow int32_t. Count 0 at
  // offset == size() passes.
  if (offset < 0 || count < 0 || int64_t{offset} + count > int64_t{size()})
    runtimeError("Offset out of range");
}

int32_t Bank::peek(int32_t offset, int width) const {
  checkRange(offset, width);
  uint32_t v = 0;
  // Starts at the highest byte: for bytes 0x34, 0x12 at width 2, v becomes 0x12, then 0x1234.
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes_[static_cast<size_t>(offset) + i];
  return static_cast<int32_t>(v);
}

void Bank::poke(int32_t offset, int width, int32_t value) {
  checkRange(offset, width);
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < width; ++i, v >>= 8)
    bytes_[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(v);
}

float Bank::peekFloat(int32_t offset) const {
  const uint32_t bits = static_cast<uint32_t>(peek(offset, 4));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void Bank::pokeFloat(int32_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  poke(offset, 4, static_cast<int32_t>(bits));
}

void Bank::copy(const Bank& src, int32_t srcOffset, Bank& dest, int32_t destOffset, int32_t count) {
  src.checkRange(srcOffset, count);
  dest.checkRange(destOffset, count);
  if (count > 0) std::memmove(dest.data() + destOffset, src.data() + srcOffset, count);
}

Bank* BankSet::create(int32_t size) {
  // Starting empty leaves the size check and the allocation to resize, inside the try.
  Bank* bank = lowNew<Bank>(0);
  try {
    bank->resize(size);
  } catch (...) {
    lowDelete(bank);  // a refused size or failed allocation leaves nothing behind
    throw;
  }
  banks_.add(bank);
  return bank;
}

void BankSet::free(Bank* bank) {
  if (banks_.remove(bank)) lowDelete(bank);
}

void BankSet::freeAll() {
  for (Bank* bank : banks_.objects()) lowDelete(bank);
  banks_.clear();
}

}  // namespace kx
