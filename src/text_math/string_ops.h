// The string commands' rules over byte strings: cutting, searching, replacing, padding, case,
// trimming, character codes and hexadecimal and binary renderings. Positions the program sees
// are 1-based; character classes are plain ASCII. The parameter checks raise their runtime
// errors in every run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::text {

// s repeated count times; empty when count is 0 or less. A result above the longest string
// raises "String too long".
std::string repeat(std::string_view s, int32_t count);
// The first / last count bytes (all of s when it is shorter). count < 0 raises
// "parameter must be positive".
std::string left(std::string_view s, int32_t count);
std::string right(std::string_view s, int32_t count);
// count bytes from 1-based position start, to the end when count is negative. start < 1
// raises "parameter must be greater than 0".
std::string mid(std::string_view s, int32_t start, int32_t count);
// 1-based position of the first occurrence of find at or after position from, or 0. from < 1
// raises "parameter must be greater than 0".
int32_t instr(std::string_view s, std::string_view find, int32_t from);

// Every occurrence of from replaced by to. After each replacement the search starts again at
// the beginning, so text produced by a replacement can take part in a later match and the
// result holds no occurrence of from. The result follows that rule exactly or is not made:
// - a result that would grow past kReplaceMaxResult bytes raises
//   "Replace result larger than 64 MiB";
// - a chain of replacements that reads back more than kReplaceMaxSteps bytes of replacement
//   text (one that would never end, or would take many seconds) raises
//   "Replace needs more than 268435456 steps".
// Where the rule can never finish by its nature the result is that of one left-to-right pass
// over s (replaceOnePass): an empty from returns s unchanged, and a to that contains from
// (every replacement makes a new match) takes the single pass.
inline constexpr uint64_t kReplaceMaxResult = 64ull << 20;
inline constexpr uint64_t kReplaceMaxSteps = 1ull << 28;
std::string replace(std::string_view s, std::string_view from, std::string_view to);
// Each occurrence of from in s, found left to right without overlap, replaced once by to.
std::string replaceOnePass(std::string_view s, std::string_view from, std::string_view to);

void toUpper(std::string& s);  // a-z to A-Z only
void toLower(std::string& s);  // A-Z to a-z only
// Without leading and trailing bytes outside 33..126 (the C locale's graphic class).
std::string trim(std::string_view s);
// s left-aligned / right-aligned in size bytes: cut, or padded with spaces. size < 0 raises
// "parameter must be positive".
std::string lset(std::string_view s, int32_t size);
std::string rset(std::string_view s, int32_t size);

std::string chr(int32_t code);    // one byte: the low 8 bits of code
int32_t asc(std::string_view s);  // the first byte as 0..255, -1 when s is empty
std::string hex(int32_t value);   // 8 upper-case hexadecimal digits of the 32 bits
std::string bin(int32_t value);   // 32 binary digits

}  // namespace kx::text
