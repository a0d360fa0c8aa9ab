// kxrun --watch: the names of a watch list, what each names in a linked module (a global read
// as its tag says, the live objects of a type, one field of each, a runtime count) and the
// value shown for it after every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx {
struct LinkedModule;
struct TypeDesc;
}  // namespace kx

namespace kxrun {

// One name of the list, read without the module.
struct WatchName {
  enum class Kind { IntGlobal, FloatGlobal, StringGlobal, Count, Field, Strings, Objects };
  std::string text;  // as written, shown before '='
  Kind kind = Kind::IntGlobal;
  std::string symbol;  // the module symbol it reads: _vNAME or _tTYPE (none for the counts)
  uint32_t field = 0;  // for Field
};

// The names of a comma-separated list, in order. Every text gives a name; one that cannot name
// anything (empty, a tag alone, a field number that is not one) has no symbol and resolves to
// nothing.
std::vector<WatchName> parseWatchList(const std::string& list);

// A name resolved in the linked module.
class Watch {
 public:
  // The watch, or nullopt when the module defines nothing of that name (or of that shape).
  static std::optional<Watch> resolve(const WatchName& name, const kx::LinkedModule& module);
  const std::string& name() const { return name_.text; }
  // The value now: a number, a comma-separated list of field values, or a string global's
  // text in double quotes (with \", \\ and \xNN for quotes, backslashes and control bytes).
  std::string value() const;

 private:
  WatchName name_;
  const uint32_t* word_ = nullptr;  // a global's word
  const kx::TypeDesc* type_ = nullptr;
};

// What the module lacks, for the message of an unresolved name: "global speed#", "type #Enemy".
std::string describeMissing(const WatchName& name);

// The text shown for a string: double-quoted, escaped as value() says.
std::string quoteText(const std::string& text);

}  // namespace kxrun
