// Descriptor parsing: the grammar of registered texts (result tag, name, typed parameters with
// defaults) and the link name rule that maps any registered text to its symbol.
#include "runtime/descriptor.h"

namespace kx {
namespace {

// Parses registered command texts into typed descriptors and derives link names from them.
// parseDescriptor reads left to right: an optional result tag, a name, then tagged parameters,
// giving up with nullopt at the first breach. linkName is independent of it and accepts any text.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isIdent(char c) {
  return isAlnum(c) || c == '_';
}

std::optional<ValueType> tagType(char c) {
  switch (c) {
    case '%':
      return ValueType::Int;
    case '#':
      return ValueType::Float;
    case '$':
      return ValueType::String;
    default:
      return std::nullopt;
  }
}

// Accepts an optional minus and at least one digit: "-1" passes, while "-", "1.5" and an empty
// text fail.
bool validNumber(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<Descriptor> parseDescriptor(std::string_view text) {
  Descriptor d;
  size_t i = 0;
  if (i < text.size()) {
    if (auto t = tagType(text[i])) {
      d.result = *t;
      ++i;
    }
  }
  size_t start = i;
  while (i < text.size() && isAlnum(text[i])) ++i;
  // An underscore is not accepted here, though parameter names allow it, so internal names fail at
  // this point.
  if (i == start) return std::nullopt;
  d.name = std::string(text.substr(start, i - start));
  while (i < text.size()) {
    auto t = tagType(text[i]);
    if (!t) return std::nullopt;
    ++i;
    Parameter p{*t, {}, std::nullopt};
    size_t ns = i;
    while (i < text.size() && isIdent(text[i])) ++i;
    if (i == ns) return std::nullopt;
    p.name = std::string(text.substr(ns, i - ns));
    if (i < text.size() && text[i] == '=') {
      ++i;
      if (text.substr(i, 2) == "\"\"") {
        if (p.type != ValueType::String) return std::nullopt;
        p.defaultValue = "";
        i += 2;
      } else {
        // The value runs to the next tag character or the end: in "#Rnd#from#to=0" it is "0".
        size_t vs = i;
        while (i < text.size() && !tagType(text[i])) ++i;
        std::string_view v = text.substr(vs, i - vs);
        if (p.type == ValueType::String || !validNumber(v)) return std::nullopt;
        p.defaultValue = std::string(v);
      }
    }
    d.params.push_back(std::move(p));
  }
  return d;
}

std::string linkName(std::string_view text) {
  if (!text.empty() && text[0] == '_') {
    // One underscore more than the text needs; copying from index 1 leaves the extra one in front.
    std::string out(text.size() + 1, '_');
    text.copy(out.data() + 1, text.size());
    return out;
  }
  // Drops a single leading tag, after which the name ends at the next tag: "#Rnd#from#to=0" gives
  // "_frnd". Names differing only in letter case share one link name.
  if (!text.empty() && !isAlnum(text[0])) text.remove_prefix(1);
  size_t n = 0;
  while (n < text.size() && isIdent(text[n])) ++n;
  std::string out = "_f";
  for (size_t k = 0; k < n; ++k) {
    char c = text[k];
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace kx
