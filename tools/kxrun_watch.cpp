// kxrun --watch: reading the watched values of a linked module between frames, on the program's
// thread. Nothing is dereferenced that the module or the runtime has not shown to be there: a
// global's word lies inside the module's code block, and a string global's pointer is used only
// once it is found among the runtime's live strings.
#include "kxrun_watch.h"

#include <cctype>

#include <cstdio>
#include <cstring>

#include "language/objects.h"
#include "language/strings.h"
#include "runtime/linker.h"

namespace kxrun {
namespace {

using Kind = WatchName::Kind;

WatchName parseName(const std::string& text) {
  WatchName w;
  w.text = text;
  if (text == "$strings" || text == "$objects") {
    w.kind = text == "$strings" ? Kind::Strings : Kind::Objects;
    return w;
  }
  if (!text.empty() && text[0] == '#') {
    w.kind = Kind::Count;
    if (text.size() > 1) w.symbol = "_t" + text.substr(1);
    return w;
  }
  if (const size_t dot = text.find('.'); dot != std::string::npos) {
    w.kind = Kind::Field;
    const std::string number = text.substr(dot + 1);
    if (dot > 0 && !number.empty() && number.size() <= 6 &&
        number.find_first_not_of("0123456789") == std::string::npos) {
      w.symbol = "_t" + text.substr(0, dot);
      w.field = static_cast<uint32_t>(std::stoul(number));
    }
    return w;
  }
  // A global, its type tag last as the language writes it: none or % integer, # float, $ string.
  std::string base = text;
  if (!base.empty() && (base.back() == '%' || base.back() == '#' || base.back() == '$')) {
    w.kind = base.back() == '#'   ? Kind::FloatGlobal
             : base.back() == '$' ? Kind::StringGlobal
                                  : Kind::IntGlobal;
    base.pop_back();
  }
  if (!base.empty()) w.symbol = "_v" + base;
  return w;
}

// The symbol's offset when `bytes` from it lie inside the module's code block.
// The name as written, else in lower case: compiled programs name their symbols in lower case
// (names in the language ignore case), so `heroHP` finds `_vherohp`.
const uint8_t* symbolAt(const kx::LinkedModule& m, const std::string& symbol, uint64_t bytes) {
  auto it = m.symbols.find(symbol);
  if (it == m.symbols.end()) {
    std::string lower = symbol;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    it = m.symbols.find(lower);
  }
  if (symbol.empty() || it == m.symbols.end() || it->second + bytes > m.codeSize) return nullptr;
  return m.code + it->second;
}

std::string floatText(uint32_t word) {
  float x;
  std::memcpy(&x, &word, sizeof x);
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
  return text;
}

int32_t liveObjects(const kx::TypeDesc* type) {
  int32_t n = 0;
  for (const kx::ObjRecord* r = type->used.next.get(); r && !r->isHead(); r = r->next.get())
    if (r->live()) ++n;
  return n;
}

// The field of every live object in list order, as "v1,v2,..." (empty without objects).
std::string fieldValues(const kx::TypeDesc* type, uint32_t field) {
  std::string out;
  const bool real = const_cast<kx::TypeDesc*>(type)->codes()[field] == kx::kFieldFloat;
  for (kx::ObjRecord* r = type->used.next.get(); r && !r->isHead(); r = r->next.get()) {
    if (!r->live()) continue;
    const uint32_t word = r->fieldWords()[field];
    if (!out.empty()) out += ',';
    out += real ? floatText(word) : std::to_string(static_cast<int32_t>(word));
  }
  return out;
}

// The text of the string a global's word points to: "" for 0 (the empty string), the value of
// a live runtime string, nullopt for anything else (the global holds no string).
std::optional<std::string> stringText(uint32_t word) {
  if (word == 0) return std::string();
  for (const kx::KxString* s = kx::string_pool::firstLive(); s; s = kx::string_pool::nextLive(s))
    if (reinterpret_cast<uintptr_t>(s) == word) return s->value;
  return std::nullopt;
}

}  // namespace

std::vector<WatchName> parseWatchList(const std::string& list) {
  std::vector<WatchName> names;
  size_t at = 0;
  while (true) {
    const size_t comma = list.find(',', at);
    names.push_back(
        parseName(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
    if (comma == std::string::npos) return names;
    at = comma + 1;
  }
}

std::optional<Watch> Watch::resolve(const WatchName& name, const kx::LinkedModule& m) {
  Watch w;
  w.name_ = name;
  switch (name.kind) {
    case Kind::Strings:
    case Kind::Objects:
      return w;
    case Kind::IntGlobal:
    case Kind::FloatGlobal:
    case Kind::StringGlobal:
      w.word_ = reinterpret_cast<const uint32_t*>(symbolAt(m, name.symbol, 4));
      if (!w.word_) return std::nullopt;
      return w;
    case Kind::Count:
      w.type_ =
          reinterpret_cast<const kx::TypeDesc*>(symbolAt(m, name.symbol, sizeof(kx::TypeDesc)));
      if (!w.type_) return std::nullopt;
      return w;
    case Kind::Field: {
      // The field codes follow the descriptor: they must lie inside the module too.
      const uint8_t* at = symbolAt(m, name.symbol, sizeof(kx::TypeDesc));
      if (!at) return std::nullopt;
      w.type_ = reinterpret_cast<const kx::TypeDesc*>(at);
      if (name.field >= w.type_->fieldWordCount()) return std::nullopt;
      if (at + sizeof(kx::TypeDesc) + 4u * (name.field + 1u) > m.code + m.codeSize)
        return std::nullopt;
      const int32_t code = const_cast<kx::TypeDesc*>(w.type_)->codes()[name.field];
      if (code != kx::kFieldInt && code != kx::kFieldFloat) return std::nullopt;
      return w;
    }
  }
  return std::nullopt;
}

std::string Watch::value() const {
  switch (name_.kind) {
    case Kind::IntGlobal:
      return std::to_string(static_cast<int32_t>(*word_));
    case Kind::FloatGlobal:
      return floatText(*word_);
    case Kind::StringGlobal: {
      const std::optional<std::string> text = stringText(*word_);
      return text ? quoteText(*text) : "(no string)";
    }
    case Kind::Count:
      return std::to_string(liveObjects(type_));
    case Kind::Field:
      return fieldValues(type_, name_.field);
    case Kind::Strings:
      return std::to_string(kx::string_pool::liveCount());
    case Kind::Objects:
      return std::to_string(kx::object_counts::active());
  }
  return {};
}

std::string describeMissing(const WatchName& name) {
  if (name.text.empty()) return "global (empty name)";
  switch (name.kind) {
    case Kind::Count:
      return "type " + name.text;
    case Kind::Field:
      return "number field " + name.text;
    case Kind::FloatGlobal:
      return "float global " + name.text;
    case Kind::StringGlobal:
      return "string global " + name.text;
    default:
      return "global " + name.text;
  }
}

std::string quoteText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace kxrun
