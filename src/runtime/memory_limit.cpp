// The memory limit, read once from the machine's size and the process's resource limits.
#include "runtime/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/errors.h"

namespace kx {
namespace {

// The limit is worked out on first need. The inline check compares a request with a cached copy;
// one above it goes through checkAgainstLimit to memoryLimit, which computes the limit once and
// fills the cache.
constexpr uint64_t kMaxRequest = uint64_t{4} << 30;

uint64_t readLimit() {
  uint64_t limit = kMaxRequest;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which leaves the 4 GiB ceiling in place.
  if (pages > 0 && pageSize > 0)
    limit = std::min(limit, sizeProduct(uint64_t(pages), uint64_t(pageSize)) / 2);
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r {};
    if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < limit)
      limit = r.rlim_cur;
  }
  return limit;
}

}  // namespace

namespace memory_limit_detail {
std::atomic<uint64_t> known{0};

void checkAgainstLimit(uint64_t bytes) {
  if (bytes > memoryLimit()) runtimeError("Out of memory");
}
}  // namespace memory_limit_detail

uint64_t memoryLimit() {
  static const uint64_t limit = [] {
    const uint64_t l = readLimit();
    // Relaxed order is enough: a thread that still reads 0 takes the slow path and gets the same
    // limit.
    memory_limit_detail::known.store(l, std::memory_order_relaxed);
    return l;
  }();
  return limit;
}

uint64_t sizeProduct(uint64_t a, uint64_t b) {
  uint64_t product;
  if (__builtin_mul_overflow(a, b, &product)) return UINT64_MAX;
  return product;
}

}  // namespace kx
