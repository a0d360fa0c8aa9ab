// The lexer: one source file's bytes into tokens with exact positions. It knows the keywords
// (case-insensitive), the tags after names, the number and string forms, and reports a bad
// literal or a stray character once, handing the parser a token it can go on with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"
#include "compiler/source.h"

namespace kxc {

enum class Tok : uint8_t {
  EndOfFile,
  Newline,
  Colon,
  Comma,
  LParen,
  RParen,
  Backslash,
  Plus,
  Minus,
  Star,
  Slash,
  Caret,
  Tilde,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Int,
  Float,
  String,
  Name,
  Label,  // .name where a line starts
  Error,  // a stray character, already reported
  // Keywords.
  KwAfter,
  KwAnd,
  KwBefore,
  KwCase,
  KwConst,
  KwData,
  KwDefault,
  KwDelete,
  KwDim,
  KwEach,
  KwElse,
  KwElseIf,
  KwEnd,
  KwEndIf,
  KwExit,
  KwFalse,
  KwField,
  KwFirst,
  KwFor,
  KwForever,
  KwFunction,
  KwGlobal,
  KwGosub,
  KwGoto,
  KwIf,
  KwInclude,
  KwInsert,
  KwLast,
  KwLocal,
  KwMod,
  KwNew,
  KwNext,
  KwNot,
  KwNull,
  KwOr,
  KwPi,
  KwRead,
  KwRepeat,
  KwRestore,
  KwReturn,
  KwSar,
  KwSelect,
  KwShl,
  KwShr,
  KwStep,
  KwThen,
  KwTo,
  KwTrue,
  KwType,
  KwUntil,
  KwWend,
  KwWhile,
  KwXor,
};

struct Token {
  Tok kind = Tok::EndOfFile;
  SourceLoc loc;          // the first byte
  SourceLoc end;          // just past the last byte (the tag included)
  uint32_t offset = 0;    // the first byte's offset in the file
  std::string_view text;  // the bytes as written, tag included
  // Name and Label: the name without its tag; String: the bytes between the quotes.
  std::string_view value;
  Tag tag;                  // Name: the tag written after it
  int64_t intValue = 0;     // Int: 0 to 2^32 - 1; 2^31 only when written in decimal
  bool decimalMin = false;  // Int: the decimal 2147483648, valid only after a unary minus
  float floatValue = 0;     // Float
  bool lineStart = false;   // the first token of its line
};

// Splits `file`'s text into tokens, ending with one EndOfFile token. Errors go to `diags`.
std::vector<Token> lexFile(const SourceManager& sources, FileId file, Diagnostics& diags);

// The keyword's usual spelling (`Wend`, `EndIf`), or "" for a token that is not a keyword.
std::string_view keywordSpelling(Tok kind);
bool isKeyword(Tok kind);

// "'last' is a keyword and cannot name a variable; choose another name, such as lastValue":
// `written` is the keyword as written, `what` the thing it was meant to name ("a variable"),
// `tag` the tag written after it.
std::string keywordAsNameMessage(std::string_view written, std::string_view what,
                                 std::string_view tag = {});

}  // namespace kxc
