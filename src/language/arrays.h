// BASIC arrays: the array record compiled code keeps in its data, and dimensioning it into a
// zeroed element store from the tracked allocator.
#pragma once

#include <cstdint>

#include "runtime/ptr32.h"

namespace kx {

// An array record: the element store, the element type code, the number of dimensions, then
// one size word per dimension (the upper bounds before Dim, the running products of the extents
// after it: the last one is the element count).
struct ArrayRecord {
  Ptr32<uint32_t> data;  // 0 while not dimensioned
  int32_t elementType;
  int32_t dims;

  int32_t* sizes() { return reinterpret_cast<int32_t*>(this + 1); }
  // After Dim, until compiled code stores new bounds.
  int32_t elementCount() { return dims > 0 ? sizes()[dims - 1] : 0; }
};
static_assert(sizeof(ArrayRecord) == 12);

using Array = Ptr32<ArrayRecord>;

// Frees the previous contents, turns the upper bounds into running products and allocates a
// zeroed store. Raises "Array size out of range" when an extent is negative or the store would
// not fit 32-bit offsets; the record is then left undimensioned with its bounds as they were.
void dimArray(Array array);
// Releases string and object elements and frees the store; nothing if not dimensioned.
void undimArray(Array array);
[[noreturn]] void arrayBoundsEx();

}  // namespace kx
