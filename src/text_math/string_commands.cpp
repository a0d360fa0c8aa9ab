// The string command library: handlers convert the program's arguments and call the string
// rules of string_ops and date_time. A string argument belongs to the handler: it is either
// handed back as the result with its new value or released.
#include "language/strings.h"
#include "text_math/date_time.h"
#include "text_math/string_ops.h"
#include "text_math/text_math_libraries.h"

namespace kx {
namespace {

// The argument's value; a released or forged string raises "Illegal memory address".
std::string_view view(Str s) {
  KxString* r = checkedString(s);
  return r ? std::string_view(r->value) : std::string_view();
}

// Hands the argument object back holding value (a new string if the argument was absent).
Str giveBack(Str s, std::string value) {
  if (!s) return makeString(value);
  s->value = std::move(value);
  return s;
}

Str cmdString(Str s, int32_t repeat) {
  return giveBack(s, text::repeat(view(s), repeat));
}
Str cmdLeft(Str s, int32_t count) {
  return giveBack(s, text::left(view(s), count));
}
Str cmdRight(Str s, int32_t count) {
  return giveBack(s, text::right(view(s), count));
}

Str cmdReplace(Str s, Str from, Str to) {
  std::string result = text::replace(view(s), view(from), view(to));
  releaseString(from.get());
  releaseString(to.get());
  return giveBack(s, std::move(result));
}

int32_t cmdInstr(Str s, Str find, int32_t from) {
  int32_t at = text::instr(view(s), view(find), from);
  releaseString(s.get());
  releaseString(find.get());
  return at;
}

Str cmdMid(Str s, int32_t start, int32_t count) {
  return giveBack(s, text::mid(view(s), start, count));
}

Str cmdUpper(Str s) {
  if (checkedString(s)) text::toUpper(s->value);
  return s ? s : makeString({});
}

Str cmdLower(Str s) {
  if (checkedString(s)) text::toLower(s->value);
  return s ? s : makeString({});
}

Str cmdTrim(Str s) {
  return giveBack(s, text::trim(view(s)));
}
Str cmdLSet(Str s, int32_t size) {
  return giveBack(s, text::lset(view(s), size));
}
Str cmdRSet(Str s, int32_t size) {
  return giveBack(s, text::rset(view(s), size));
}
Str cmdChr(int32_t code) {
  return makeString(text::chr(code));
}

int32_t cmdAsc(Str s) {
  int32_t code = text::asc(view(s));
  releaseString(s.get());
  return code;
}

int32_t cmdLen(Str s) {
  int32_t n = static_cast<int32_t>(view(s).size());
  releaseString(s.get());
  return n;
}

Str cmdHex(int32_t value) {
  return makeString(text::hex(value));
}
Str cmdBin(int32_t value) {
  return makeString(text::bin(value));
}
Str cmdCurrentDate() {
  return makeString(text::currentDate());
}
Str cmdCurrentTime() {
  return makeString(text::currentTime());
}

class StringsLibrary final : public CommandLibrary {
 public:
  void link(const Register& reg) override {
    reg("$String$string%repeat", KX_HANDLER(cmdString));
    reg("$Left$string%count", KX_HANDLER(cmdLeft));
    reg("$Right$string%count", KX_HANDLER(cmdRight));
    reg("$Replace$string$from$to", KX_HANDLER(cmdReplace));
    reg("%Instr$string$find%from=1", KX_HANDLER(cmdInstr));
    reg("$Mid$string%start%count=-1", KX_HANDLER(cmdMid));
    reg("$Upper$string", KX_HANDLER(cmdUpper));
    reg("$Lower$string", KX_HANDLER(cmdLower));
    reg("$Trim$string", KX_HANDLER(cmdTrim));
    reg("$LSet$string%size", KX_HANDLER(cmdLSet));
    reg("$RSet$string%size", KX_HANDLER(cmdRSet));
    reg("$Chr%ascii", KX_HANDLER(cmdChr));
    reg("%Asc$string", KX_HANDLER(cmdAsc));
    reg("%Len$string", KX_HANDLER(cmdLen));
    reg("$Hex%value", KX_HANDLER(cmdHex));
    reg("$Bin%value", KX_HANDLER(cmdBin));
    reg("$CurrentDate", KX_HANDLER(cmdCurrentDate));
    reg("$CurrentTime", KX_HANDLER(cmdCurrentTime));
  }
  bool create(std::string&) override { return true; }
  void destroy() override {}
};

}  // namespace

CommandLibrary& stringsLibrary() {
  static StringsLibrary lib;
  return lib;
}

}  // namespace kx
