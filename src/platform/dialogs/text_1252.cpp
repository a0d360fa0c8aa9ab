// Windows-1252 to UTF-8 and back, through the code page's one table.
#include "platform/dialogs/text_1252.h"

#include <cstdint>

#include "platform/system/windows1252.h"

namespace kx::platform::dialogs {
namespace {

// Writes one to three bytes, which covers code points up to 0xFFFF. For 0x20AC the last branch
// gives E2 82 AC: the top 4 bits, then two groups of 6.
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
  // In these ranges the byte and the code point are the same number, so no lookup is needed.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  // The other 32 bytes are searched through the table the forward conversion uses, so the two
  // directions agree.
  for (uint32_t b = 0x80; b < 0xA0; ++b)
    if (windows1252ToUnicode(static_cast<uint8_t>(b)) == u) return static_cast<char>(b);
  return '?';
}

}  // namespace

std::string windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0) break;
    putUtf8(out, windows1252ToUnicode(b));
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
    // The whole sequence must fit before any continuation byte is read; a length of 0 marks an
    // invalid lead byte.
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      auto d = static_cast<unsigned char>(utf8[i + k]);
      ok = (d & 0xC0) == 0x80;
      u = (u << 6) | (d & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the least value 0x80 for two bytes, so it is rejected.
    if (ok && (u < kLeast[len] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back('?');
      // Skipping one byte rather than len keeps valid text after a bad lead: E2 41 becomes "?A".
      ++i;
      continue;
    }
    out.push_back(toByte(u));
    i += len;
  }
  return out;
}

}  // namespace kx::platform::dialogs
