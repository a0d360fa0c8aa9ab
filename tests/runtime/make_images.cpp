// Writes hand-made module images for the stand-alone entry's tests:
//   missing_symbol.kxm  a relocation naming a symbol that nothing defines
//   bad_symbol.kxm      a symbol at the code size (outside the code)
//   truncated.kxm       a code size larger than the image
#include <fstream>
#include <string>

#include "module_writer.h"

namespace {
void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  kxm::ModuleImage m;
  m.code = {0xE8, 0xFC, 0xFF, 0xFF, 0xFF, 0xC3};
  m.symbols = {{"__MAIN", 0}};
  m.relative = {{"_fnosuchcommand", 1}};
  write(dir + "/missing_symbol.kxm", kxm::serialize(m));

  kxm::ModuleImage b;
  b.code = {0xC3, 0x90, 0x90, 0x90};
  b.symbols = {{"__MAIN", 0}, {"_vend", 4}};
  write(dir + "/bad_symbol.kxm", kxm::serialize(b));

  std::vector<uint8_t> t = kxm::serialize(b);
  t[0] = 200;
  write(dir + "/truncated.kxm", t);
  return 0;
}
