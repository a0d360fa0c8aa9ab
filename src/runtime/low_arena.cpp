// Low-window allocator: power-of-two size classes carved from 64 MiB chunks mapped with
// MAP_32BIT (in huge pages once a program uses many); blocks above the largest class get
// mappings of their own.
#include "runtime/low_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kx {
namespace {

constexpr size_t kChunk = 64u << 20;
constexpr int kClasses = 13;            // 16 B .. 64 KiB
constexpr size_t kLargest = 16u << 12;  // 64 KiB
constexpr size_t kHeader = 16;
// No single block can be larger than the low window itself; checked before any size arithmetic.
constexpr size_t kMaxBlock = size_t{2} << 30;

struct Header {
  uint32_t sizeClass;  // kClasses marks a large block
  uint32_t check;      // checkOf(header) while the block is allocated, 0 once freed
  uint64_t bytes;      // usable size
};

// A header's check word: its address, class and size mixed, so a header that a program wrote
// over (or a block freed twice) is told from a live one before its class or size is trusted.
uint32_t checkOf(const Header* h) {
  uint64_t x = reinterpret_cast<uintptr_t>(h) ^ (uint64_t{h->sizeClass} << 40) ^ h->bytes;
  x *= 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(x >> 32) | 1;
}
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
  FreeBlock* next;
};

[[noreturn]] void outOfLowMemory(size_t n) {
  std::fprintf(stderr, "kestrix: out of low memory (%zu bytes requested)\n", n);
  std::abort();
}

void* mapLow(size_t bytes, int prot) {
  void* p =
      mmap(nullptr, bytes, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return p;
}

size_t pageRound(size_t n) {
  return (n + 4095) & ~size_t{4095};
}

// A program that has carved this much from the chunks gets the rest in huge pages where the
// system gives them: walks over many small records (object lists) then miss the TLB far less.
// Small programs keep small pages: no 2 MiB zeroed at a first touch, no memory resident beyond
// what they use.
constexpr size_t kHugePagesAfter = 16u << 20;
constexpr uintptr_t kHugePage = 2u << 20;

void adviseHugePages(char* from, char* to) {
  const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(to);
  if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

class Pool {
 public:
  void* allocate(size_t n) {
    if (n > kMaxBlock) throw std::bad_alloc();
    std::lock_guard lock(mutex_);
    int c = classFor(n);
    Header* h;
    if (c == kClasses) {
      size_t bytes = pageRound(n + kHeader);
      void* p = mapLow(bytes, PROT_READ | PROT_WRITE);
      if (!p) throw std::bad_alloc();
      h = static_cast<Header*>(p);
      h->bytes = bytes - kHeader;
    } else if (free_[c]) {
      FreeBlock* b = free_[c];
      free_[c] = b->next;
      h = reinterpret_cast<Header*>(reinterpret_cast<char*>(b) - kHeader);
    } else {
      size_t total = (size_t{16} << c) + kHeader;
      if (!cur_ || cur_ + total > end_) {
        char* chunk = static_cast<char*>(mapLow(kChunk, PROT_READ | PROT_WRITE));
        if (!chunk) throw std::bad_alloc();
        cur_ = chunk;
        end_ = cur_ + kChunk;
        if (huge_) adviseHugePages(cur_, end_);
      }
      h = reinterpret_cast<Header*>(cur_);
      cur_ += total;
      carved_ += total;
      if (!huge_ && carved_ >= kHugePagesAfter) {
        huge_ = true;
        adviseHugePages(cur_, end_);
      }
      h->bytes = size_t{16} << c;
    }
    h->sizeClass = static_cast<uint32_t>(c);
    h->check = checkOf(h);
    inUse_ += h->bytes;
    void* user = reinterpret_cast<char*>(h) + kHeader;
    return user;
  }

  void deallocate(void* p) {
    if (!p) return;
    std::lock_guard lock(mutex_);
    Header* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
    // A damaged or already freed block is left where it is: giving it back would hand out
    // memory twice or reach outside the pool.
    if (h->check != checkOf(h) || h->sizeClass > kClasses) return;
    h->check = 0;
    inUse_ -= h->bytes;
    if (h->sizeClass == kClasses) {
      munmap(h, h->bytes + kHeader);
      return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = free_[h->sizeClass];
    free_[h->sizeClass] = b;
  }

  size_t inUse() {
    std::lock_guard lock(mutex_);
    return inUse_;
  }

 private:
  static int classFor(size_t n) {
    if (n > kLargest) return kClasses;
    int c = 0;
    while ((size_t{16} << c) < n) ++c;
    return c;
  }

  std::mutex mutex_;
  FreeBlock* free_[kClasses] = {};
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t inUse_ = 0;
  size_t carved_ = 0;  // bytes carved from chunks so far
  bool huge_ = false;  // the chunks' memory from here on is advised for huge pages
};

Pool& pool() {
  static Pool* p = new Pool;  // lives for the process: blocks may be freed during exit
  return *p;
}

}  // namespace

void* LowArena::allocate(size_t n) {
  return pool().allocate(n ? n : 1);
}
void LowArena::deallocate(void* p) {
  pool().deallocate(p);
}
size_t LowArena::bytesInUse() {
  return pool().inUse();
}

void* LowArena::allocateCode(size_t n) {
  void* p = mapLow(pageRound(n ? n : 1), PROT_READ | PROT_WRITE | PROT_EXEC);
  if (!p) outOfLowMemory(n);
  return p;
}

void* reserveLow(size_t bytes) {
  void* p = mapLow(pageRound(bytes), PROT_READ | PROT_WRITE);
  if (!p) outOfLowMemory(bytes);
  return p;
}

void releaseLow(void* p, size_t bytes) {
  if (p) munmap(p, pageRound(bytes));
}

}  // namespace kx
