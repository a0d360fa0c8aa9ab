// The core library's tracked allocator: every string pool block, object pool block and array
// store is allocated here and recorded, so that the core library's stop frees whatever the
// program left behind.
#pragma once

#include <cstddef>

namespace kx {

// Zero-filled, in the low window; throws std::bad_alloc when the low window is full.
void* trackedAlloc(size_t bytes);
void trackedFree(void* block);  // ignores blocks it did not hand out
void trackedFreeAll();
size_t trackedBlockCount();

}  // namespace kx
