// The keyed copy kernels. The portable ones are plain loops the compiler vectorises for the
// x86-64 baseline. The vector ones compare a whole vector of source pixels with the key at once.
// With AVX2, 4-byte pixels go out through masked stores (the destination is never read), 2-byte
// pixels by a blend with the destination, and 3-byte pixels four at a time through a byte
// shuffle that turns the compares into a select; a row's last vector overlaps the one before it
// instead of falling back to single pixels (a pixel written twice from the same source comes out
// the same, since source and destination never overlap). With AVX-512 every size goes out
// through masked stores, and a row's end is a vector with its lanes past the row masked off.
#include "platform/video/keyed_copy.h"

#include <immintrin.h>

#include <array>
#include <cstring>

namespace kx::platform {
namespace {

template <class T>
void portableKeyed(const KeyedCopy& c) {
  const T key = static_cast<T>(c.key);
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int w = c.width, h = c.height;  // held here: a pixel store could alias c's fields
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    const T* __restrict s = reinterpret_cast<const T*>(srow);
    T* __restrict d = reinterpret_cast<T*>(drow);
    // A select of every destination pixel, so that it becomes vector compares and blends.
    for (int i = 0; i < w; ++i) {
      const T v = s[i];
      d[i] = v != key ? v : d[i];
    }
  }
}

inline uint32_t load24(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (uint32_t{p[2]} << 16);
}

// Pixels [from, to) of one row of 3-byte pixels.
inline void keyedRun24(const uint8_t* s, uint8_t* d, int from, int to, uint32_t key) {
  for (int i = from; i < to; ++i)
    if (load24(s + 3 * i) != key) std::memcpy(d + 3 * i, s + 3 * i, 3);
}

void portableKeyed24(const KeyedCopy& c) {
  const uint32_t key = c.key & 0xFFFFFF;
  for (int y = 0; y < c.height; ++y)
    keyedRun24(c.src + y * c.srcPitch, c.dst + y * c.dstPitch, 0, c.width, key);
}

// 4-byte pixels: each vector of eight is stored only where it differs from the key.
__attribute__((target("avx2"))) inline void keyedStore8(const uint32_t* s, uint32_t* d,
                                                        __m256i key) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i differs = _mm256_xor_si256(_mm256_cmpeq_epi32(v, key), _mm256_set1_epi32(-1));
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d), differs, v);
}

__attribute__((target("avx2"))) void avx2Keyed32(const KeyedCopy& c) {
  const __m256i key = _mm256_set1_epi32(static_cast<int>(c.key));
  const int w = c.width;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int h = c.height;
  if (w < 8) {
    // Rows narrower than a vector: the lanes past the row are neither read nor written.
    const __m256i inRow =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(w), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
      const __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(srow), inRow);
      const __m256i store = _mm256_andnot_si256(_mm256_cmpeq_epi32(v, key), inRow);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(drow), store, v);
    }
    return;
  }
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    const auto* s = reinterpret_cast<const uint32_t*>(srow);
    auto* d = reinterpret_cast<uint32_t*>(drow);
    int x = 0;
    for (; x + 8 <= w; x += 8) keyedStore8(s + x, d + x, key);
    if (x < w) keyedStore8(s + w - 8, d + w - 8, key);
  }
}

// 2-byte pixels: AVX2 has no 2-byte masked store, so each vector is blended with the
// destination's pixels where the source holds the key. A row's last vector, which overlaps the
// one before, reads its destination pixels before any of the row is written: reading bytes just
// stored costs a stall, and the pixels it shares with the vector before come out the same from
// the original destination.
__attribute__((target("avx2"))) inline __m256i load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline __m128i load128(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

__attribute__((target("avx2"))) inline void blend16(const uint16_t* s, uint16_t* d, __m256i o,
                                                    __m256i key) {
  const __m256i v = load256(s);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                      _mm256_blendv_epi8(v, o, _mm256_cmpeq_epi16(v, key)));
}

__attribute__((target("avx2"))) inline void blend8(const uint16_t* s, uint16_t* d, __m128i o,
                                                   __m128i key) {
  const __m128i v = load128(s);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_blendv_epi8(v, o, _mm_cmpeq_epi16(v, key)));
}

__attribute__((target("avx2"))) void avx2Keyed16(const KeyedCopy& c) {
  const auto key16 = static_cast<uint16_t>(c.key);
  const __m256i key = _mm256_set1_epi16(static_cast<short>(key16));
  const __m128i key8 = _mm_set1_epi16(static_cast<short>(key16));
  const int w = c.width;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int h = c.height;
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    const auto* s = reinterpret_cast<const uint16_t*>(srow);
    auto* d = reinterpret_cast<uint16_t*>(drow);
    if (w >= 16) {
      const __m256i last = load256(d + w - 16);
      int x = 0;
      for (; x + 16 <= w; x += 16) blend16(s + x, d + x, load256(d + x), key);
      if (x < w) blend16(s + w - 16, d + w - 16, last, key);
    } else if (w >= 8) {
      const __m128i first = load128(d), last = load128(d + w - 8);
      blend8(s, d, first, key8);
      if (w > 8) blend8(s + w - 8, d + w - 8, last, key8);
    } else {
      for (int i = 0; i < w; ++i)
        if (s[i] != key16) d[i] = s[i];
    }
  }
}

// 3-byte pixels, four at a time: 16 bytes are read and the first 12 (four whole pixels) written
// back, each byte from the source unless its pixel holds the key. For each byte, three shuffles
// fetch the compare results of its pixel's three bytes. A row ends with four pixels read as the
// last 16 bytes of the row and shifted down; like the 2-byte kernel's last vector, its
// destination bytes are read before the row is written.
struct Window24 {
  alignas(16) std::array<uint8_t, 16> pick[3];
  std::array<uint8_t, 16> keyLane;  // which byte of the key each window byte holds
};

constexpr Window24 window24() {
  Window24 w{};
  for (int b = 0; b < 16; ++b) {
    const bool inPixel = b < 12;
    for (int k = 0; k < 3; ++k)
      w.pick[k][b] = inPixel ? static_cast<uint8_t>(3 * (b / 3) + k) : 0x80;
    w.keyLane[b] = static_cast<uint8_t>(b % 3);
  }
  return w;
}

constexpr Window24 kWindow24 = window24();

struct Keyed24Masks {
  __m128i pick[3];
  __m128i key;
};

__attribute__((target("avx2"))) Keyed24Masks masks24(uint32_t key) {
  alignas(16) uint8_t keyBytes[16];
  for (int b = 0; b < 16; ++b)
    keyBytes[b] = static_cast<uint8_t>(key >> (8 * kWindow24.keyLane[b]));
  Keyed24Masks m;
  for (int k = 0; k < 3; ++k)
    m.pick[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(&kWindow24.pick[k]));
  m.key = _mm_load_si128(reinterpret_cast<const __m128i*>(keyBytes));
  return m;
}

// Four pixels in the low 12 bytes of v (source) and o (destination), selected and stored at d.
__attribute__((target("avx2"))) inline void keyed4Of24(__m128i v, __m128i o, uint8_t* d,
                                                       const Keyed24Masks& m) {
  const __m128i eq = _mm_cmpeq_epi8(v, m.key);
  const __m128i keyed =
      _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(eq, m.pick[0]), _mm_shuffle_epi8(eq, m.pick[1])),
                    _mm_shuffle_epi8(eq, m.pick[2]));
  const __m128i r = _mm_blendv_epi8(v, o, keyed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), r);
  _mm_storeu_si32(d + 8, _mm_srli_si128(r, 8));
}

__attribute__((target("avx2"))) void avx2Keyed24(const KeyedCopy& c) {
  const uint32_t key = c.key & 0xFFFFFF;
  const int w = c.width;
  if (w < 6) {
    portableKeyed24(c);
    return;
  }
  const Keyed24Masks m = masks24(key);
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int h = c.height;
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    const __m128i lastSrc = _mm_srli_si128(load128(srow + 3 * w - 16), 4);
    const __m128i lastDst = _mm_srli_si128(load128(drow + 3 * w - 16), 4);
    // Four pixels at i read 16 bytes, inside the row while i + 6 <= w.
    int i = 0;
    for (; i + 6 <= w; i += 4)
      keyed4Of24(load128(srow + 3 * i), load128(drow + 3 * i), drow + 3 * i, m);
    keyedRun24(srow, drow, i, w - 4, key);  // at most one pixel before the last four
    keyed4Of24(lastSrc, lastDst, drow + 3 * w - 12, m);
  }
}

// AVX-512 (with its byte, word and 256-bit forms): compares give bit masks and stores take
// them, so every pixel size goes out through masked stores and a row's end is a vector whose
// lanes past the row are masked off, for the load as well as the store.
#define KX_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

KX_AVX512 inline __mmask8 lanes8(int n) {
  return static_cast<__mmask8>((1u << n) - 1);
}
KX_AVX512 inline __mmask16 lanes16(int n) {
  return static_cast<__mmask16>((1u << n) - 1);
}

KX_AVX512 void avx512Keyed32(const KeyedCopy& c) {
  const __m512i key = _mm512_set1_epi32(static_cast<int>(c.key));
  const int w = c.width, full = w & ~15;
  const __mmask16 tail = lanes16(w - full);
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int h = c.height;
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    const auto* s = reinterpret_cast<const uint32_t*>(srow);
    auto* d = reinterpret_cast<uint32_t*>(drow);
    for (int x = 0; x < full; x += 16) {
      const __m512i v = _mm512_loadu_si512(s + x);
      _mm512_mask_storeu_epi32(d + x, _mm512_cmpneq_epi32_mask(v, key), v);
    }
    if (tail) {
      const __m512i v = _mm512_maskz_loadu_epi32(tail, s + full);
      _mm512_mask_storeu_epi32(d + full, _mm512_mask_cmpneq_epi32_mask(tail, v, key), v);
    }
  }
}

KX_AVX512 void avx512Keyed16(const KeyedCopy& c) {
  const __m512i key = _mm512_set1_epi16(static_cast<short>(c.key));
  const int w = c.width, full = w & ~31;
  const __mmask32 tail = static_cast<__mmask32>((uint64_t{1} << (w - full)) - 1);
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int h = c.height;
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    const auto* s = reinterpret_cast<const uint16_t*>(srow);
    auto* d = reinterpret_cast<uint16_t*>(drow);
    for (int x = 0; x < full; x += 32) {
      const __m512i v = _mm512_loadu_si512(s + x);
      _mm512_mask_storeu_epi16(d + x, _mm512_cmpneq_epi16_mask(v, key), v);
    }
    if (tail) {
      const __m512i v = _mm512_maskz_loadu_epi16(tail, s + full);
      _mm512_mask_storeu_epi16(d + full, _mm512_mask_cmpneq_epi16_mask(tail, v, key), v);
    }
  }
}

// 3-byte pixels 21 at a time in the first 63 bytes of a vector: a pixel holds the key when the
// compare bits of its three bytes are all set.
KX_AVX512 inline __mmask64 keyedBytes24(__m512i v, __m512i key, __mmask64 bytes) {
  const uint64_t eq = _mm512_mask_cmpeq_epi8_mask(bytes, v, key);
  const uint64_t pixelEq = eq & (eq >> 1) & (eq >> 2) & 0x1249249249249249u;  // bit 3j: pixel j
  return bytes & ~(pixelEq | pixelEq << 1 | pixelEq << 2);
}

KX_AVX512 void avx512Keyed24(const KeyedCopy& c) {
  alignas(64) uint8_t keyBytes[64];
  for (int b = 0; b < 64; ++b) keyBytes[b] = static_cast<uint8_t>(c.key >> (8 * (b % 3)));
  const __m512i key = _mm512_load_si512(keyBytes);
  const int w = c.width, full = w - w % 21;
  const __mmask64 chunk = (uint64_t{1} << 63) - 1, tail = (uint64_t{1} << (3 * (w - full))) - 1;
  const uint8_t* srow = c.src;
  uint8_t* drow = c.dst;
  const ptrdiff_t sp = c.srcPitch, dp = c.dstPitch;
  const int h = c.height;
  for (int y = 0; y < h; ++y, srow += sp, drow += dp) {
    for (int x = 0; x < full; x += 21) {
      const __m512i v = _mm512_maskz_loadu_epi8(chunk, srow + 3 * x);
      _mm512_mask_storeu_epi8(drow + 3 * x, keyedBytes24(v, key, chunk), v);
    }
    if (tail) {
      const __m512i v = _mm512_maskz_loadu_epi8(tail, srow + 3 * full);
      _mm512_mask_storeu_epi8(drow + 3 * full, keyedBytes24(v, key, tail), v);
    }
  }
}

struct KernelTable {
  KeyedCopyKernel bytes2, bytes3, bytes4;
};

constexpr KernelTable kPortable{portableKeyed<uint16_t>, portableKeyed24, portableKeyed<uint32_t>};
constexpr KernelTable kAvx2{avx2Keyed16, avx2Keyed24, avx2Keyed32};
constexpr KernelTable kAvx512{avx512Keyed16, avx512Keyed24, avx512Keyed32};

bool cpuSupports(KernelSet set) {
  __builtin_cpu_init();
  switch (set) {
    case KernelSet::kPortable:
      return true;
    case KernelSet::kAvx2:
      return __builtin_cpu_supports("avx2");
    case KernelSet::kAvx512:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  }
  return false;
}

const KernelTable& tableOf(KernelSet set) {
  return set == KernelSet::kAvx512 ? kAvx512 : set == KernelSet::kAvx2 ? kAvx2 : kPortable;
}

KeyedCopyKernel pick(const KernelTable& t, int bytesPerPixel) {
  return bytesPerPixel == 2 ? t.bytes2 : bytesPerPixel == 3 ? t.bytes3 : t.bytes4;
}

// Chosen once, as the program starts.
const KernelTable& best = tableOf(cpuSupports(KernelSet::kAvx512) ? KernelSet::kAvx512
                                  : cpuSupports(KernelSet::kAvx2) ? KernelSet::kAvx2
                                                                  : KernelSet::kPortable);

}  // namespace

bool kernelSetRuns(KernelSet set) {
  return cpuSupports(set);
}

KeyedCopyKernel keyedCopyKernel(KernelSet set, int bytesPerPixel) {
  return pick(tableOf(set), bytesPerPixel);
}

KeyedCopyKernel keyedCopyKernel(int bytesPerPixel) {
  return pick(best, bytesPerPixel);
}

}  // namespace kx::platform
