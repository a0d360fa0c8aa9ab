// Bringing memory's pages in ahead of their first use.
#pragma once

#include <cstddef>

namespace kx::platform {

// Blocks at least this large are worth populating; below it the call costs more than the few
// page faults it saves.
inline constexpr size_t kPopulateFrom = size_t{64} << 10;

// Maps the whole pages inside [p, p + n) for writing in one call where the kernel can (Linux
// 5.14 and later): a page fault for each page as it is first written costs several times more,
// above all in a virtual machine. Where it cannot, nothing happens and the pages fault in as
// before.
void populatePages(void* p, size_t n);

}  // namespace kx::platform
