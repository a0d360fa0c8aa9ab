// The core library's tracked allocator: every string pool block, object pool block and array
// store is allocated here and recorded, so that the core library's stop frees whatever the
// program left behind.
#pragma once

#include <cstddef>

namespace kx {

void* trackedAlloc(size_t bytes);  // zero-filled, in the low window
void trackedFree(void* block);     // ignores blocks it did not hand out
void trackedFreeAll();
size_t trackedBlockCount();

}  // namespace kx
