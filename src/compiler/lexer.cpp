// The lexer: bytes into tokens. Numbers are checked against 32 bits here, strings against the
// end of their line, and each run of stray bytes becomes one reported Error token, so that the
// parser meets every mistake of the text once.
#include "compiler/lexer.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>

namespace kxc {

namespace {

// One table serves both directions: keywordOf goes from text to token kind, and keywordSpelling
// from kind back to text.
struct KeywordEntry {
  const char* spelling;
  Tok kind;
};

// Every keyword with its usual spelling; lookups compare lower-cased text.
constexpr KeywordEntry kKeywords[] = {
    {"After", Tok::KwAfter},     {"And", Tok::KwAnd},         {"Before", Tok::KwBefore},
    {"Case", Tok::KwCase},       {"Const", Tok::KwConst},     {"Data", Tok::KwData},
    {"Default", Tok::KwDefault}, {"Delete", Tok::KwDelete},   {"Dim", Tok::KwDim},
    {"Each", Tok::KwEach},       {"Else", Tok::KwElse},       {"ElseIf", Tok::KwElseIf},
    {"End", Tok::KwEnd},         {"EndIf", Tok::KwEndIf},     {"Exit", Tok::KwExit},
    {"False", Tok::KwFalse},     {"Field", Tok::KwField},     {"First", Tok::KwFirst},
    {"For", Tok::KwFor},         {"Forever", Tok::KwForever}, {"Function", Tok::KwFunction},
    {"Global", Tok::KwGlobal},   {"Gosub", Tok::KwGosub},     {"Goto", Tok::KwGoto},
    {"If", Tok::KwIf},           {"Include", Tok::KwInclude}, {"Insert", Tok::KwInsert},
    {"Last", Tok::KwLast},       {"Local", Tok::KwLocal},     {"Mod", Tok::KwMod},
    {"New", Tok::KwNew},         {"Next", Tok::KwNext},       {"Not", Tok::KwNot},
    {"Null", Tok::KwNull},       {"Or", Tok::KwOr},           {"Pi", Tok::KwPi},
    {"Read", Tok::KwRead},       {"Repeat", Tok::KwRepeat},   {"Restore", Tok::KwRestore},
    {"Return", Tok::KwReturn},   {"Sar", Tok::KwSar},         {"Select", Tok::KwSelect},
    {"Shl", Tok::KwShl},         {"Shr", Tok::KwShr},         {"Step", Tok::KwStep},
    {"Then", Tok::KwThen},       {"To", Tok::KwTo},           {"True", Tok::KwTrue},
    {"Type", Tok::KwType},       {"Until", Tok::KwUntil},     {"Wend", Tok::KwWend},
    {"While", Tok::KwWhile},     {"Xor", Tok::KwXor},
};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
// Bytes from 0x80 up are not accepted, so an accented letter outside a string or comment ends the
// name and becomes a stray byte.
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isNameChar(char c) {
  return isNameStart(c) || isDigit(c);
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The line feed is missing on purpose, because it makes a token. The carriage return counts as
// space, which lets CR LF and LF files give the same tokens.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

Tok keywordOf(std::string_view name) {
  // The map is filled on the first call, with the same lower function that is applied to the names
  // looked up.
  static const std::unordered_map<std::string, Tok> table = [] {
    std::unordered_map<std::string, Tok> map;
    for (const KeywordEntry& entry : kKeywords) {
      std::string key;
      for (const char* c = entry.spelling; *c; ++c) key += lower(*c);
      map.emplace(std::move(key), entry.kind);
    }
    return map;
  }();
  // The longest keyword, Function, has 8 letters, so longer names skip the lookup and key cannot
  // overflow. A longer keyword would need this limit and the array raised together.
  if (name.size() > 8) return Tok::Name;
  char key[9];
  for (size_t i = 0; i < name.size(); ++i) key[i] = lower(name[i]);
  auto found = table.find(std::string(key, name.size()));
  return found == table.end() ? Tok::Name : found->second;
}

// A byte as a message shows it: 'x' for printable ASCII, else its value.
std::string describeByte(unsigned char c) {
  // Space and control bytes would not be visible between quotes, so they are shown by value: the
  // byte 0xC3 splits into 12 and 3 and reads byte 0xC3.
  if (c >= 0x21 && c < 0x7f) return std::string("character '") + char(c) + "'";
  static const char digits[] = "0123456789ABCDEF";
  return std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
}

// Reads one file from start to end: run calls next for each token, and next picks the reader by
// the first byte. text_ is a view of the file's text and not a copy, so the SourceFile must
// outlive the Lexer.
class Lexer {
 public:
  Lexer(const SourceFile& file, FileId id, Diagnostics& diags)
      : text_(file.text), file_(id), diags_(diags) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    // An estimate of one token per eight bytes, to save regrowing the vector; a wrong guess costs
    // no more than time or memory.
    tokens.reserve(text_.size() / 8 + 2);
    lineHasToken_ = false;
    while (true) {
      skipSpaceAndComment();
      if (pos_ >= text_.size()) break;
      Token token = next();
      // Takes over and clears the flag set by the token just read, so that it cannot silence the
      // message of a later one.
      bool ownMessage = reported_;
      reported_ = false;
      // lineHasToken_ still describes the tokens before this one, so it must be read here before
      // the next line updates it. A Newline sets it back to false for the line that follows.
      token.lineStart = !lineHasToken_;
      lineHasToken_ = token.kind != Tok::Newline;
      // A run of stray bytes is one token and one message.
      if (token.kind == Tok::Error && !tokens.empty() && tokens.back().kind == Tok::Error &&
          tokens.back().end.line == token.loc.line && tokens.back().end.col == token.loc.col) {
        // The tokens must touch, end column to start column: @@@ becomes one token with one
        // message, while @ @ gives two of each. The text is cut again from the first byte of the
        // run up to the current position.
        tokens.back().end = token.end;
        tokens.back().text = text_.substr(tokens.back().offset, pos_ - tokens.back().offset);
        continue;
      }
      if (token.kind == Tok::Error && !ownMessage) {
        diags_.error(token.loc, "unexpected " + describeByte(token.text[0]));
      }
      tokens.push_back(token);
    }
    // The list always ends with this token, even for an empty file, and its position is just
    // behind the last byte.
    Token eof;
    eof.kind = Tok::EndOfFile;
    eof.loc = eof.end = here();
    eof.lineStart = !lineHasToken_;
    tokens.push_back(eof);
    return tokens;
  }

 private:
  // Columns count bytes from 1, so a tab is one column: offset 12 on a line that begins at offset
  // 10 is column 3.
  SourceLoc here() const {
    return SourceLoc{file_, line_, static_cast<uint32_t>(pos_ - lineBegin_ + 1)};
  }
  // Gives a zero byte past the end, so looking ahead needs no bounds test. A zero byte in the text
  // looks the same, which is why the loops ask more() as well.
  char peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool more(size_t ahead = 0) const { return pos_ + ahead < text_.size(); }

  void skipSpaceAndComment() {
    while (more()) {
      char c = peek();
      if (isSpace(c)) {
        ++pos_;
      } else if (c == ';') {
        while (more() && peek() != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // begin_ holds the start of one token at a time, so start and finish must come in pairs and
  // cannot be nested.
  Token start(Tok kind) {
    Token token;
    token.kind = kind;
    token.loc = here();
    token.offset = static_cast<uint32_t>(pos_);
    begin_ = pos_;
    return token;
  }
  Token& finish(Token& token) {
    token.end = here();
    token.text = text_.substr(begin_, pos_ - begin_);
    return token;
  }
  Token single(Tok kind, size_t length = 1) {
    Token token = start(kind);
    pos_ += length;
    return finish(token);
  }

  // Expects a byte that is neither space nor the start of a comment. Each path moves pos_ on by at
  // least one byte, which is what makes the loop in run come to an end.
  Token next() {
    char c = peek();
    if (c == '\n') {
      // The line ends where its CR LF or LF begins.
      Token token = start(Tok::Newline);
      // The CR was already skipped as space, so the column is moved back over it: in ab followed
      // by CR LF, the token starts at column 3, not 4.
      if (pos_ > lineBegin_ && text_[pos_ - 1] == '\r') --token.loc.col;
      ++pos_;
      // The end is taken before the line counter moves on, so it lies on the line that the token
      // closes.
      finish(token);
      ++line_;
      lineBegin_ = pos_;
      return token;
    }
    if (isNameStart(c)) return name();
    // Tested before labels, so .5 is a number and .name a label. A dot followed by neither falls
    // through to the Error token.
    if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return number();
    if (c == '.' && isNameStart(peek(1))) return lineHasToken_ ? misplacedLabel() : label();
    if (c == '"') return string();
    // A $ or % directly after a name does not get here, because name() takes it as the tag; here
    // it can only begin a literal.
    if (c == '$' && isHexDigit(peek(1))) return radix(16);
    if (c == '%' && (peek(1) == '0' || peek(1) == '1')) return radix(2);
    switch (c) {
      case ':':
        return single(Tok::Colon);
      case ',':
        return single(Tok::Comma);
      case '(':
        return single(Tok::LParen);
      case ')':
        return single(Tok::RParen);
      case '\\':
        return single(Tok::Backslash);
      case '+':
        return single(Tok::Plus);
      case '-':
        return single(Tok::Minus);
      case '*':
        return single(Tok::Star);
      case '/':
        return single(Tok::Slash);
      case '^':
        return single(Tok::Caret);
      case '~':
        return single(Tok::Tilde);
      case '=':
        // Two-character operators are accepted in either order, so =< is the same token as <=, and
        // >< the same as <>. The longer form must be tried before the single character.
        if (peek(1) == '<') return single(Tok::Le, 2);
        if (peek(1) == '>') return single(Tok::Ge, 2);
        return single(Tok::Eq);
      case '<':
        if (peek(1) == '>') return single(Tok::Ne, 2);
        if (peek(1) == '=') return single(Tok::Le, 2);
        return single(Tok::Lt);
      case '>':
        if (peek(1) == '<') return single(Tok::Ne, 2);
        if (peek(1) == '=') return single(Tok::Ge, 2);
        return single(Tok::Gt);
      default:
        break;
    }
    if (c == '$' || c == '%') {
      // The bad literal runs over the name characters after it, as one mistake.
      Token token = start(Tok::Int);
      // Taking the whole word keeps %29x from leaving pieces that would cause further messages.
      // The token stays an Int, so the parser still finds a number there.
      ++pos_;
      while (more() && isNameChar(peek())) ++pos_;
      finish(token);
      diags_.error(token.loc, std::string("expected ") + (c == '$' ? "hexadecimal" : "binary") +
                                  " digits after '" + c + "'");
      return token;
    }
    return single(Tok::Error);
  }

  // Returns the run of name characters at pos_, which is empty if there is none; the callers check
  // the first character beforehand.
  std::string_view identifier() {
    size_t first = pos_;
    while (more() && isNameChar(peek())) ++pos_;
    return text_.substr(first, pos_ - first);
  }

  // A name and its tag directly after it, or a keyword (which takes no tag).
  Token name() {
    Token token = start(Tok::Name);
    // value holds the name without its tag, while text, set by finish, covers both.
    token.value = identifier();
    token.kind = keywordOf(token.value);
    char c = peek();
    // After a keyword, $ or % may instead begin a number: Case$FF is Case followed by a
    // hexadecimal literal, and Step%1 is Step followed by a binary one. An ordinary name has no
    // such exception, so a$FF reads as a$ and then FF.
    bool keyword = token.kind != Tok::Name;
    if (keyword) {
      // A keyword takes no tag: `first$`, `data%` or `each.Enemy` is meant as a variable. It
      // is reported here and read as one, so that the statement gives no other message.
      bool tagged = c == '#' || (c == '$' && !isHexDigit(peek(1))) ||
                    (c == '%' && peek(1) != '0' && peek(1) != '1') ||
                    (c == '.' && isNameStart(peek(1)));
      if (!tagged) return finish(token);
      token.kind = Tok::Name;
    }
    // Remembers where the tag starts, so that the message about a keyword can repeat it in the
    // name it suggests.
    size_t tagBegin = pos_;
    Tag& tag = token.tag;
    if (c == '%' || c == '#' || c == '$') {
      tag.loc = here();
      tag.kind = c == '%' ? TagKind::Int : c == '#' ? TagKind::Float : TagKind::String;
      // Steps over the one character of the tag; what follows belongs to the next token.
      ++pos_;
    } else if (c == '.' && isNameStart(peek(1))) {
      tag.loc = here();
      tag.kind = TagKind::Object;
      ++pos_;
      // The dot is already passed, so e.Enemy stores Enemy as the type name. In x.5 no name
      // follows the dot, and the number .5 is left for the next token.
      tag.typeName = std::string(identifier());
    }
    if (keyword) {
      diags_.error(token.loc, keywordAsNameMessage(token.value, "a variable",
                                                   text_.substr(tagBegin, pos_ - tagBegin)));
    }
    return finish(token);
  }

  // .name after something on its line: one message, and an Error token the parser passes over.
  Token misplacedLabel() {
    Token token = start(Tok::Error);
    ++pos_;
    identifier();
    finish(token);
    diags_.error(token.loc,
                 "the label " + std::string(token.text) + " must stand at the start of a line");
    // Tells run that the message has been given, or it would add one about an unexpected dot.
    reported_ = true;
    return token;
  }

  Token label() {
    Token token = start(Tok::Label);
    // The dot stays in the token's text but is not part of the label's name in value.
    ++pos_;
    token.value = identifier();
    return finish(token);
  }

  // There are no escape sequences: a backslash is an ordinary character and the next quote ends
  // the string.
  Token string() {
    Token token = start(Tok::String);
    ++pos_;
    size_t first = pos_;
    while (more() && peek() != '"' && peek() != '\n') ++pos_;
    size_t last = pos_;
    if (peek() == '"') {
      ++pos_;
    } else {
      // In a CR LF file an unclosed string would otherwise end with the CR. The line feed is left
      // unread, so the next line is read normally after the error.
      if (last > first && text_[last - 1] == '\r') --last;
      diags_.error(token.loc,
                   "this string is never closed: expected '\"' before the end of the line");
    }
    token.value = text_.substr(first, last - first);
    return finish(token);
  }

  // $hex or %binary: up to 32 bits, read as the bits of a 32-bit integer.
  Token radix(int base) {
    Token token = start(Tok::Int);
    ++pos_;
    uint64_t value = 0;
    bool tooBig = false;
    while (more() && (base == 16 ? isHexDigit(peek()) : (peek() == '0' || peek() == '1'))) {
      char c = peek();
      int digit = isDigit(c) ? c - '0' : lower(c) - 'a' + 10;
      value = value * base + digit;
      // Cutting back to 32 bits at every digit keeps value from overflowing 64 bits, however long
      // the literal is; tooBig remembers that something was lost.
      if (value > 0xFFFFFFFFu) {
        tooBig = true;
        value &= 0xFFFFFFFFu;
      }
      ++pos_;
    }
    finish(token);
    if (tooBig) {
      diags_.error(token.loc, "the " + std::string(base == 16 ? "hexadecimal" : "binary") +
                                  " number " + std::string(token.text) +
                                  " does not fit in 32 bits");
      value = 0;
    }
    // The bits are stored as a non-negative number: $FFFFFFFF gives 4294967295 here, not -1.
    token.intValue = static_cast<int64_t>(value);
    return token;
  }

  // 42, 1.5, .5, 3., 1.5e-3
  Token number() {
    Token token = start(Tok::Int);
    while (more() && isDigit(peek())) ++pos_;
    bool isFloat = false;
    if (peek() == '.') {
      isFloat = true;
      ++pos_;
      while (more() && isDigit(peek())) ++pos_;
    }
    // An e counts as an exponent only when digits follow it, so 2Else is the number 2 and then the
    // keyword Else.
    if ((peek() == 'e' || peek() == 'E') &&
        (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
      isFloat = true;
      // Skips the e and the sign, or the e and the first digit; the loop then takes the digits
      // that remain.
      pos_ += 2;
      while (more() && isDigit(peek())) ++pos_;
    }
    finish(token);
    return isFloat ? floatValue(token) : decimalValue(token);
  }

  Token& decimalValue(Token& token) {
    uint64_t value = 0;
    for (char c : token.text) {
      value = value * 10 + (c - '0');
      // Stopping as soon as the limit is passed keeps a very long literal from wrapping round to a
      // small value.
      if (value > 0x80000000u) break;
    }
    if (value > 0x80000000u) {
      diags_.error(token.loc, "the integer " + std::string(token.text) +
                                  " is too large (the largest is 2147483647)");
      value = 0;
    }
    token.intValue = static_cast<int64_t>(value);
    // 2147483648 is let through but marked: the minus sign is a token of its own, so -2147483648
    // arrives here without it.
    token.decimalMin = value == 0x80000000u;
    return token;
  }

  Token& floatValue(Token& token) {
    token.kind = Tok::Float;
    std::string digits(token.text);
    size_t dot = digits.find('.');
    if (dot != std::string::npos && (dot + 1 == digits.size() || !isDigit(digits[dot + 1]))) {
      digits.insert(dot + 1, "0");  // "3." and "3.e5" read as 3.0
    }
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    float value = 0;
    // from_chars reads a dot as the decimal point in every locale.
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // The same error code covers too large and too small. 1e50 has magnitude 51 and is reported;
      // 1e-60 has -59 and quietly becomes zero.
      if (magnitude(digits) > 0) {
        diags_.error(token.loc,
                     "the number " + std::string(token.text) + " is out of the range of a float");
      }
      value = 0;  // too small reads as zero
    }
    token.floatValue = value;
    return token;
  }

  // The decimal exponent of a float literal's leading digit, roughly: above 0 for a number
  // that is out of range because it is too large.
  static long magnitude(const std::string& digits) {
    size_t e = digits.find_first_of("eE");
    std::string mantissa = digits.substr(0, e);
    long exponent = 0;
    if (e != std::string::npos) {
      std::string_view rest(digits.data() + e + 1, digits.size() - e - 1);
      bool negative = !rest.empty() && rest[0] == '-';
      if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) rest.remove_prefix(1);
      // The cap keeps a long run of exponent digits from overflowing, and is still far beyond any
      // float.
      for (char c : rest) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
      if (negative) exponent = -exponent;
    }
    size_t dot = mantissa.find('.');
    std::string whole = mantissa.substr(0, dot);
    size_t firstNonZero = whole.find_first_not_of('0');
    if (firstNonZero != std::string::npos) {
      // Counts the digits before the dot without leading zeros: 0012.5e3 gives 2 + 3 = 5.
      return static_cast<long>(whole.size() - firstNonZero) + exponent;
    }
    std::string fraction = dot == std::string::npos ? "" : mantissa.substr(dot + 1);
    size_t lead = fraction.find_first_not_of('0');
    // A mantissa made up of zeros is zero whatever its exponent, so it must not count as too
    // large.
    if (lead == std::string::npos) return -1;
    // Zeros directly after the dot lower the result: 0.001e2 gives 2 - 2 = 0.
    return exponent - static_cast<long>(lead);
  }

  std::string_view text_;
  FileId file_;
  Diagnostics& diags_;
  size_t pos_ = 0;
  size_t begin_ = 0;
  uint32_t line_ = 1;
  // The offset of the current line's first byte, from which here() works out columns.
  size_t lineBegin_ = 0;
  bool lineHasToken_ = false;
  bool reported_ = false;  // the Error token just made has its own message
};

}  // namespace

std::vector<Token> lexFile(const SourceManager& sources, FileId file, Diagnostics& diags) {
  const SourceFile& source = sources.file(file);
  // Checked before any token is made, since token offsets are kept in 32 bits. The caller still
  // gets a list with one token in it, so it need not handle an empty one.
  if (source.text.size() > SourceManager::kMaxFileBytes) {
    diags.error(SourceLoc{file, 1, 1}, "the file is larger than " +
                                           std::to_string(SourceManager::kMaxFileBytes >> 20) +
                                           " MiB, the most a source file may hold");
    Token eof;
    eof.loc = eof.end = SourceLoc{file, 1, 1};
    eof.lineStart = true;
    return {eof};
  }
  return Lexer(source, file, diags).run();
}

std::string_view keywordSpelling(Tok kind) {
  for (const KeywordEntry& entry : kKeywords) {
    if (entry.kind == kind) return entry.spelling;
  }
  // Kinds that are not keywords give an empty view.
  return {};
}

bool isKeyword(Tok kind) {
  // Relies on the order of Tok: KwAfter must be the first keyword, and nothing but keywords may
  // follow it.
  return kind >= Tok::KwAfter;
}

std::string keywordAsNameMessage(std::string_view written, std::string_view what,
                                 std::string_view tag) {
  std::string message = "'" + std::string(written) + "' is a keyword and cannot name " +
                        std::string(what) + "; choose another name";
  // The suggestion depends on the exact wording passed in what. For first with the tag $ it reads
  // firstValue$; other uses get the message without an example.
  if (what == "a variable" || what == "an array" || what == "a parameter") {
    message += ", such as " + std::string(written) + "Value" + std::string(tag);
  }
  return message;
}

}  // namespace kxc
