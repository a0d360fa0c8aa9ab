/*
 * Rounds a memory range inward to whole pages and asks the kernel to map them for writing,
 * skipping a range that holds no whole page.
 */
#include "platform/system/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kx::platform {

void populatePages(void* p, size_t n) {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, p = 0x1100 and n = 0x2000 give begin 0x2000 and end 0x3000: one page.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace kx::platform
