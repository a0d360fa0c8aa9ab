// Building module image bytes: used by kxmod and by tests that make hand-made images.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kxm {

struct Entry {
  std::string name;
  uint32_t offset;
};

struct ModuleImage {
  std::vector<uint8_t> code;
  std::vector<Entry> symbols;
  std::vector<Entry> relative;
  std::vector<Entry> absolute;
};

// Appends v low byte first on any host: 0x12345678 becomes 78 56 34 12.
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The entry count comes first; nothing is padded, so offsets can land unaligned.
inline void putTable(std::vector<uint8_t>& out, const std::vector<Entry>& table) {
  put32(out, static_cast<uint32_t>(table.size()));
  for (const Entry& e : table) {
    for (char c : e.name) out.push_back(static_cast<uint8_t>(c));
    // This zero alone marks where the name ends, so a name must not contain one.
    out.push_back(0);
    put32(out, e.offset);
  }
}

// No tags separate the tables, so their order is part of the format. An empty image gives 16 zero
// bytes: four zero counts.
inline std::vector<uint8_t> serialize(const ModuleImage& m) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(m.code.size()));
  for (uint8_t b : m.code) out.push_back(b);
  putTable(out, m.symbols);
  putTable(out, m.relative);
  putTable(out, m.absolute);
  return out;
}

}  // namespace kxm
