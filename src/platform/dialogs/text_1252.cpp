// Windows-1252 to UTF-8 and back: bytes 0x80 to 0x9F map through a table, the others to the
// code point of the same value.
#include "platform/dialogs/text_1252.h"

#include <cstdint>

namespace kx::platform::dialogs {
namespace {

constexpr uint32_t kHigh1252[32] = {
    0x20AC,  // 80 euro sign
    0x0081,  // 81 (unassigned)
    0x201A,  // 82 single low-9 quotation mark
    0x0192,  // 83 latin small letter f with hook
    0x201E,  // 84 double low-9 quotation mark
    0x2026,  // 85 horizontal ellipsis
    0x2020,  // 86 dagger
    0x2021,  // 87 double dagger
    0x02C6,  // 88 modifier letter circumflex accent
    0x2030,  // 89 per mille sign
    0x0160,  // 8A latin capital letter s with caron
    0x2039,  // 8B single left-pointing angle quotation mark
    0x0152,  // 8C latin capital ligature oe
    0x008D,  // 8D (unassigned)
    0x017D,  // 8E latin capital letter z with caron
    0x008F,  // 8F (unassigned)
    0x0090,  // 90 (unassigned)
    0x2018,  // 91 left single quotation mark
    0x2019,  // 92 right single quotation mark
    0x201C,  // 93 left double quotation mark
    0x201D,  // 94 right double quotation mark
    0x2022,  // 95 bullet
    0x2013,  // 96 en dash
    0x2014,  // 97 em dash
    0x02DC,  // 98 small tilde
    0x2122,  // 99 trade mark sign
    0x0161,  // 9A latin small letter s with caron
    0x203A,  // 9B single right-pointing angle quotation mark
    0x0153,  // 9C latin small ligature oe
    0x009D,  // 9D (unassigned)
    0x017E,  // 9E latin small letter z with caron
    0x0178,  // 9F latin capital letter y with diaeresis
};

void putUtf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

char toByte(uint32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (uint32_t i = 0; i < 32; ++i)
    if (kHigh1252[i] == u) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0) break;
    putUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : b);
  }
  return out;
}

std::string utf8ToWindows1252(const std::string& utf8) {
  std::string out;
  size_t i = 0, n = utf8.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(utf8[i]);
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    uint32_t u = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      auto d = static_cast<unsigned char>(utf8[i + k]);
      ok = (d & 0xC0) == 0x80;
      u = (u << 6) | (d & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (u < kLeast[len] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(toByte(u));
    i += len;
  }
  return out;
}

}  // namespace kx::platform::dialogs
