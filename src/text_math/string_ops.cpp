// The string rules: cutting, searching, replacing with restart from the start (streamed through
// a KMP automaton), padding, case, trimming and the hexadecimal and binary renderings.
#include "text_math/string_ops.h"

#include <algorithm>
#include <vector>

#include "language/strings.h"
#include "runtime/errors.h"

namespace kx::text {
namespace {

void checkPositive(int32_t n) {
  if (n < 0) runtimeError("parameter must be positive");
}

void checkAboveZero(int32_t n) {
  if (n < 1) runtimeError("parameter must be greater than 0");
}

bool isGraphic(unsigned char c) {
  return c >= 33 && c <= 126;
}

// KMP failure function: fail[i] is the length of the longest proper border of p[0..i].
std::vector<uint32_t> failureTable(std::string_view p) {
  std::vector<uint32_t> fail(p.size(), 0);
  uint32_t k = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    while (k > 0 && p[i] != p[k]) k = fail[k - 1];
    if (p[i] == p[k]) ++k;
    fail[i] = k;
  }
  return fail;
}

}  // namespace

std::string repeat(std::string_view s, int32_t count) {
  std::string out;
  if (count <= 0 || s.empty()) return out;
  checkStringSize(uint64_t{s.size()} * static_cast<uint32_t>(count));  // below 2^63: no overflow
  const size_t total = s.size() * static_cast<size_t>(count);
  out.reserve(total);
  out.append(s);
  // Doubling: the reserved buffer never moves, so the copy reads from the string itself.
  while (out.size() < total) out.append(out.data(), std::min(out.size(), total - out.size()));
  return out;
}

std::string left(std::string_view s, int32_t count) {
  checkPositive(count);
  return std::string(s.substr(0, static_cast<size_t>(count)));
}

std::string right(std::string_view s, int32_t count) {
  checkPositive(count);
  size_t n = std::min(s.size(), static_cast<size_t>(count));
  return std::string(s.substr(s.size() - n));
}

std::string mid(std::string_view s, int32_t start, int32_t count) {
  checkAboveZero(start);
  size_t offset = std::min(s.size(), static_cast<size_t>(start) - 1);
  if (count < 0) return std::string(s.substr(offset));
  return std::string(s.substr(offset, static_cast<size_t>(count)));
}

int32_t instr(std::string_view s, std::string_view find, int32_t from) {
  checkAboveZero(from);
  size_t offset = static_cast<size_t>(from) - 1;
  if (offset > s.size()) return 0;
  size_t at = s.find(find, offset);  // an empty find matches at offset itself
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

std::string replaceOnePass(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t at = s.find(from, pos);
    if (at == std::string_view::npos) break;
    out.append(s.substr(pos, at - pos));
    out.append(to);
    pos = at + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string replace(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  if (to.find(from) != std::string_view::npos) return replaceOnePass(s, from, to);

  // The string is streamed into `out` byte by byte. Because `out` never holds a whole
  // occurrence of from, the first time it ends with from is the leftmost occurrence of the
  // current string (all occurrences have the same length). That occurrence is cut off and
  // `to` is put back in front of the unread input, so the search goes on exactly as if it
  // had restarted at the beginning. Matching runs a KMP automaton whose state after every
  // byte of `out` is kept, so cutting `out` back restores the state.
  const std::vector<uint32_t> fail = failureTable(from);
  const size_t m = from.size();
  std::string out;
  std::vector<uint32_t> states;   // automaton state after each byte of out
  std::vector<uint32_t> pending;  // read positions in `to` of replacements not yet read back
  size_t in = 0;                  // read position in s
  uint32_t state = 0;
  // Length of the current string (out + pending text + unread input). It changes by the same
  // amount at every replacement, so the largest it reaches is the result's length or s's.
  uint64_t length = s.size();
  uint64_t readBack = 0;  // bytes of replacement text read back

  while (true) {
    char c;
    if (!pending.empty()) {
      uint32_t& p = pending.back();
      c = to[p++];
      if (++readBack > kReplaceMaxSteps) runtimeError("Replace needs more than 268435456 steps");
      if (p == to.size()) pending.pop_back();
    } else if (in < s.size()) {
      c = s[in++];
    } else {
      break;
    }
    while (state > 0 && from[state] != c) state = fail[state - 1];
    if (from[state] == c) ++state;
    out.push_back(c);
    states.push_back(state);
    if (state == m) {
      out.resize(out.size() - m);
      states.resize(states.size() - m);
      state = states.empty() ? 0 : states.back();
      length = length - m + to.size();
      if (length > kReplaceMaxResult && length > s.size())
        runtimeError("Replace result larger than 64 MiB");
      if (!to.empty()) pending.push_back(0);
    }
  }
  return out;
}

void toUpper(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void toLower(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size() && !isGraphic(static_cast<unsigned char>(s[begin]))) ++begin;
  size_t end = s.size();
  while (end > begin && !isGraphic(static_cast<unsigned char>(s[end - 1]))) --end;
  return std::string(s.substr(begin, end - begin));
}

std::string lset(std::string_view s, int32_t size) {
  checkPositive(size);
  checkStringSize(static_cast<uint32_t>(size));
  std::string out(s.substr(0, static_cast<size_t>(size)));
  out.resize(static_cast<size_t>(size), ' ');
  return out;
}

std::string rset(std::string_view s, int32_t size) {
  checkPositive(size);
  checkStringSize(static_cast<uint32_t>(size));
  size_t n = static_cast<size_t>(size);
  if (n <= s.size()) return std::string(s.substr(s.size() - n));
  std::string out(n - s.size(), ' ');
  out.append(s);
  return out;
}

std::string chr(int32_t code) {
  return std::string(1, static_cast<char>(code & 0xff));
}

int32_t asc(std::string_view s) {
  return s.empty() ? -1 : static_cast<unsigned char>(s[0]);
}

std::string hex(int32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint32_t v = static_cast<uint32_t>(value);
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kDigits[v & 0xf];
  return out;
}

std::string bin(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  std::string out(32, '0');
  for (int i = 31; i >= 0; --i, v >>= 1) out[static_cast<size_t>(i)] = (v & 1) ? '1' : '0';
  return out;
}

}  // namespace kx::text
