// Checked by ctest: an executable built by kx_standalone with an ICON holds the icon group and
// one icon per image of the .ico file given on the command line, in the resource table layout
// (group directory entries carry icon ids where the file has offsets).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/system/resources.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

uint32_t le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream f(argv[1], std::ios::binary);
  std::vector<uint8_t> ico(std::istreambuf_iterator<char>(f), {});
  uint32_t count = le(ico.data() + 4, 2);
  auto group = kx::platform::findResource(14, 107);
  check(group.size() == 6 + 14 * count, "the group holds a header and one entry per image");
  if (group.size() != 6 + 14 * count) return 1;
  check(std::memcmp(group.data(), ico.data(), 6) == 0, "the group header is the file's");
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = ico.data() + 6 + 16 * i;
    const uint8_t* g = group.data() + 6 + 14 * i;
    check(std::memcmp(g, entry, 12) == 0, "size, colours, planes, bits and length are the file's");
    check(le(g + 12, 2) == i + 1, "images are icons 1 up");
    auto icon = kx::platform::findResource(3, i + 1);
    uint32_t size = le(entry + 8, 4), offset = le(entry + 12, 4);
    check(icon.size() == size && std::memcmp(icon.data(), ico.data() + offset, size) == 0,
          "each icon holds its image's bytes");
  }
  check(kx::platform::findResource(3, count + 1).empty(), "no icon beyond the file's images");
  check(!kx::platform::findResource(10, 1111).empty(), "the module is still there");
  return failures ? 1 : 0;
}
