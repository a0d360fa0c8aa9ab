// Fuzz target: the recording reader over any bytes. The first 8 bytes of the input are the
// module hash asked for (so inputs can reach past the module check); the rest is the file. A
// recording that opens must read to its end with exactly the records its end names, and a
// file's checksum is recomputed so that mutations also reach the record parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/recording.h"

namespace {

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

void readAll(std::vector<uint8_t> file, uint64_t hash) {
  kx::platform::RecordingReader r;
  std::string error;
  if (!r.open(std::move(file), hash, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return;
  }
  kx::platform::Record rec;
  uint64_t n = 0;
  while (r.next(rec, error)) ++n;
  if (!error.empty() || n != r.count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t hash;
  std::memcpy(&hash, data, 8);
  std::vector<uint8_t> file(data + 8, data + size);
  readAll(file, hash);
  if (file.size() >= 4) {
    const uint32_t c = crc32(file.data(), file.size() - 4);
    for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<uint8_t>(c >> (8 * i));
    readAll(file, hash);
  }
  return 0;
}
