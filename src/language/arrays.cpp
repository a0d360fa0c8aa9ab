// Dimensioning and freeing arrays. Compiled code computes element positions from the running
// products and checks the indices itself.
#include "language/arrays.h"

#include <cstring>
#include <vector>

#include "language/objects.h"
#include "language/strings.h"
#include "language/tracked_alloc.h"
#include "runtime/errors.h"
#include "runtime/memory_limit.h"

namespace kx {
namespace {

// Element byte offsets must fit a signed 32-bit word, as compiled code computes them.
constexpr int64_t kMaxElements = INT32_MAX / 4;

// Each store is preceded by a small header holding its element count. The size words cannot
// tell it: compiled code stores the new upper bounds in them before a Dim, which first frees
// the previous store.
constexpr size_t kStoreHeader = 16;

uint32_t* newStore(size_t count) {
  const uint64_t bytes = kStoreHeader + sizeProduct(4, count);
  checkMemoryRequest(bytes);
  auto* block = static_cast<uint8_t*>(trackedAlloc(bytes));
  *reinterpret_cast<size_t*>(block) = count;
  return reinterpret_cast<uint32_t*>(block + kStoreHeader);
}

void* storeBlock(uint32_t* elements) {
  return reinterpret_cast<uint8_t*>(elements) - kStoreHeader;
}

size_t storeCount(uint32_t* elements) {
  return *static_cast<size_t*>(storeBlock(elements));
}

}  // namespace

void undimArray(Array array) {
  ArrayRecord* a = array.get();
  if (!a->data) return;
  uint32_t* elements = a->data.get();
  const size_t count = storeCount(elements);
  if (a->elementType == kFieldString) {
    for (size_t i = 0; i < count; ++i) releaseString(Str{elements[i]}.get());
  } else if (a->elementType == kFieldObject) {
    for (size_t i = 0; i < count; ++i) objRelease(Obj{elements[i]});
  }
  trackedFree(storeBlock(elements));
  a->data = {};
}

void dimArray(Array array) {
  undimArray(array);
  ArrayRecord* a = array.get();
  int32_t* sizes = a->sizes();
  std::vector<int32_t> products(a->dims > 0 ? a->dims : 0);
  int64_t product = 1;
  for (int32_t k = 0; k < a->dims; ++k) {
    int64_t extent = int64_t{sizes[k]} + 1;
    product *= extent;
    if (extent < 0 || product > kMaxElements) runtimeError("Array size out of range");
    products[k] = static_cast<int32_t>(product);
  }
  if (!products.empty()) std::memcpy(sizes, products.data(), sizeof(int32_t) * products.size());
  const size_t count = products.empty() ? 0 : static_cast<size_t>(products.back());
  a->data = Ptr32<uint32_t>::of(newStore(count));
}

void arrayBoundsEx() {
  runtimeError("Array index out of bounds");
}

}  // namespace kx
