// The parser: recursive descent over one file's tokens, one function per grammar rule, with
// included files parsed by a parser of their own in the Include's place. Each mistake is
// reported once where it stands; the parser then skips to the next statement, and block
// structure is recovered by matching each closer against the blocks still open.
#include "compiler/parser.h"

#include <optional>
#include <string>

#include "compiler/lexer.h"

namespace kxc {

namespace {

// Nested input is parsed by recursive calls, so these limits also bound how deep the call stack
// grows. Block depth carries over into included files; expression depth starts again in each.
constexpr int kMaxExprDepth = 1000;
constexpr int kMaxBlockDepth = 500;
constexpr int kMaxIncludeDepth = 100;

// What may end a block: the closers, the section words that end one part of a block, and the
// declarations that end a function left open.
enum class Closer : uint16_t {
  ElseIf,
  Else,
  EndIf,
  Wend,
  Until,
  Forever,
  Next,
  Case,
  Default,
  EndSelect,
  EndFunction,
  EndType,
  FunctionStart,
  TypeStart,
};
// The enumerator's number is the bit's place: Until is 4 and Forever 5, so a Repeat's set is 16 |
// 32 = 48. An unsigned must have a bit for each closer.
constexpr unsigned bit(Closer c) {
  return 1u << static_cast<unsigned>(c);
}

// Where a parse of a nested file starts from: what encloses its Include.
struct Context {
  bool topLevel = true;     // the Include stands at the top level of its file
  bool inFunction = false;  // ... or inside a function
  int includeDepth = 0;
  // Open block statements around the Include, the Include itself among them, so that the limit
  // spans files.
  int blockDepth = 0;
  // Tells whether a command takes no arguments, which is used only to word a message; may be null.
  const TakesNoArguments* takesNoArguments = nullptr;
};

// Only A to Z are changed, whatever the locale; bytes from 128 up stay as they are. Names are
// compared by this key, so `Score` and `score` match.
std::string lowerKey(std::string_view text) {
  std::string key(text);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return key;
}

std::string posText(SourceLoc loc) {
  return std::to_string(loc.line) + ":" + std::to_string(loc.col);
}

std::string quoted(std::string_view text) {
  if (text.size() > 40) return "'" + std::string(text.substr(0, 37)) + "...'";
  return "'" + std::string(text) + "'";
}

bool isBuiltinWithoutParens(const std::string& key) {
  return key == "int" || key == "float" || key == "str" || key == "abs" || key == "sgn";
}

// Parses one file: the constructor lexes it and parseFile is called once after. Rules read on from
// pos_ and leave it on the first token they did not use. A rule that meets a syntax error returns
// null or an incomplete node, having raised failures_; the caller decides whether the rest of its
// statement is still worth keeping.
class Parser {
 public:
  Parser(SourceManager& sources, FileId file, Diagnostics& diags, Context context)
      : sources_(sources), file_(file), diags_(diags), context_(context) {
    // The whole file is lexed first. The parser relies on the list ending with EndOfFile: tok and
    // some of the scans ahead have no other stop.
    toks_ = lexFile(sources, file, diags);
    blockDepth_ = context.blockDepth;
    inFunction_ = context.inFunction;
  }

  Block parseFile() {
    Block out;
    // An empty set: no closer ends the file's own block, so parsing goes on past unmatched closers
    // to the end of the file.
    parseBlock(out, 0);
    return out;
  }

 private:
  // -------------------------------------------------------------------------------------------
  // Tokens

  const Token& tok() const { return toks_[pos_]; }
  const Token& ahead(size_t n) const {
    return pos_ + n < toks_.size() ? toks_[pos_ + n] : toks_.back();
  }
  const Token& prev() const { return toks_[pos_ > 0 ? pos_ - 1 : 0]; }
  bool at(Tok kind) const { return tok().kind == kind; }
  // The last token is never passed, which keeps tok() valid. A loop that advances must therefore
  // test for EndOfFile, or it would not end.
  void advance() {
    if (pos_ + 1 < toks_.size()) ++pos_;
  }
  bool accept(Tok kind) {
    if (!at(kind)) return false;
    advance();
    return true;
  }
  bool atLineEnd() const { return at(Tok::Newline) || at(Tok::EndOfFile); }

  std::string describe(const Token& token) const {
    switch (token.kind) {
      case Tok::Newline:
        return "end of line";
      case Tok::EndOfFile:
        // A last line without its line end still ends where the user sees it end.
        return token.lineStart ? "end of file" : "end of line";
      case Tok::String:
        return "the string " + std::string(token.text.substr(0, 40)) +
               (token.text.size() > 40 ? "..." : "");
      case Tok::Label:
        return "the label " + quoted(token.text);
      default:
        return quoted(token.text);
    }
  }

  // -------------------------------------------------------------------------------------------
  // Messages. A syntax error puts the parser in panic until the next statement boundary, so
  // one mistake gives one message; a stray character was reported by the lexer already.

  void syntaxError(SourceLoc loc, const std::string& message) {
    // Counted even in panic, when no message is given: rules compare failures_ before and after to
    // learn whether their statement went wrong.
    ++failures_;
    if (panic_) return;
    panic_ = true;
    if (at(Tok::Error)) return;
    diags_.error(loc, message);
  }
  // "EXPECTED, found X" at what was found; a missing thing at a line's end is placed just
  // after the token before it.
  void expected(const std::string& what) {
    SourceLoc loc = tok().loc;
    // For `x =` with nothing after it the message stands just behind the '='. On an empty line the
    // token before is a Newline, and the message stays where the parser is.
    if (atLineEnd() && pos_ > 0 && prev().kind != Tok::Newline) loc = prev().end;
    syntaxError(loc, "expected " + what + ", found " + describe(tok()));
  }
  // For mistakes that leave the syntax readable: no panic and no count in failures_, so the
  // statement is parsed on and kept unless its rule drops it.
  void report(SourceLoc loc, const std::string& message) { diags_.error(loc, message); }
  // Held by the block around the declaration until that block's end is known; parseBlock then
  // hands the message outwards or drops it. The declaration's own block must be off open_ by now,
  // or the message would land in it.
  void misplaced(SourceLoc loc, std::string message) {
    if (open_.empty()) {
      report(loc, message);
    } else {
      open_.back().pending.push_back({Severity::Error, loc, std::move(message)});
    }
  }

  // Skips the rest of a statement after an error.
  void syncStatement() {
    while (!at(Tok::Newline) && !at(Tok::Colon) && !at(Tok::EndOfFile)) advance();
    // The separator is left unread: atStatementEnd and skipSeparators find it there.
    panic_ = false;
  }
  void skipSeparators() {
    while (at(Tok::Newline) || at(Tok::Colon)) advance();
  }

  // -------------------------------------------------------------------------------------------
  // Statement boundaries

  // The closer or section word where the parser stands, if any.
  std::optional<Closer> closerHere() const {
    // Looks without reading. A two-word `Else If` comes out as Else here; parseIfBlock looks at
    // the next token to tell them apart.
    switch (tok().kind) {
      case Tok::KwElseIf:
        return Closer::ElseIf;
      case Tok::KwElse:
        return Closer::Else;
      case Tok::KwEndIf:
        return Closer::EndIf;
      case Tok::KwWend:
        return Closer::Wend;
      case Tok::KwUntil:
        return Closer::Until;
      case Tok::KwForever:
        return Closer::Forever;
      case Tok::KwNext:
        return Closer::Next;
      case Tok::KwCase:
        return Closer::Case;
      case Tok::KwDefault:
        return Closer::Default;
      case Tok::KwFunction:
        return Closer::FunctionStart;
      case Tok::KwType:
        return Closer::TypeStart;
      case Tok::KwEnd:
        switch (ahead(1).kind) {
          case Tok::KwIf:
            return Closer::EndIf;
          case Tok::KwSelect:
            return Closer::EndSelect;
          case Tok::KwFunction:
            return Closer::EndFunction;
          case Tok::KwType:
            return Closer::EndType;
          default:
            return std::nullopt;
        }
      default:
        return std::nullopt;
    }
  }
  // Use only where closerHere has found a closer: a bare End passes this test too.
  bool twoWordCloser() const { return at(Tok::KwEnd); }
  // The closer as written, for messages: 'Wend', 'End If'.
  std::string closerText() const {
    std::string text(tok().text);
    if (twoWordCloser()) text += " " + std::string(ahead(1).text);
    return quoted(text);
  }
  void consumeCloser() {
    if (twoWordCloser()) advance();
    advance();
  }

  bool atStatementEnd() const {
    if (at(Tok::Newline) || at(Tok::Colon) || at(Tok::EndOfFile)) return true;
    std::optional<Closer> closer = closerHere();
    // `Print a Wend` needs no ':' before the Wend. Function and Type can end an open function but
    // are not counted as the end of a statement here; canStartStatement lets them follow one.
    return closer && *closer != Closer::FunctionStart && *closer != Closer::TypeStart;
  }

  bool canStartStatement() const {
    switch (tok().kind) {
      case Tok::Name:
      case Tok::Label:
      case Tok::KwIf:
      case Tok::KwWhile:
      case Tok::KwRepeat:
      case Tok::KwFor:
      case Tok::KwExit:
      case Tok::KwSelect:
      case Tok::KwGoto:
      case Tok::KwGosub:
      case Tok::KwReturn:
      case Tok::KwEnd:
      case Tok::KwData:
      case Tok::KwRead:
      case Tok::KwRestore:
      case Tok::KwLocal:
      case Tok::KwGlobal:
      case Tok::KwConst:
      case Tok::KwDim:
      case Tok::KwDelete:
      case Tok::KwInsert:
      case Tok::KwInclude:
      case Tok::KwField:
        return true;
      default:
        return closerHere().has_value();
    }
  }

  // Decides whether a name is followed by arguments. Minus and Plus are here, so `Move -1` is a
  // call with the argument -1, not a subtraction.
  bool canStartExpr() const {
    switch (tok().kind) {
      case Tok::Int:
      case Tok::Float:
      case Tok::String:
      case Tok::Name:
      case Tok::LParen:
      case Tok::Minus:
      case Tok::Plus:
      case Tok::Tilde:
      case Tok::KwNot:
      case Tok::KwTrue:
      case Tok::KwFalse:
      case Tok::KwPi:
      case Tok::KwNull:
      case Tok::KwNew:
      case Tok::KwFirst:
      case Tok::KwLast:
      case Tok::KwAfter:
      case Tok::KwBefore:
        return true;
      default:
        return false;
    }
  }

  // After a statement: the next one may follow without ':' when it cannot continue this one.
  void expectStatementEnd(const char* after = "the statement") {
    // `x = 1 y = 2` passes: `y` cannot go on from `1` and can start a statement. In `x = 1 )` the
    // ')' does neither and is reported.
    if (panic_ || atStatementEnd() || canStartStatement()) return;
    expected(std::string("end of line or ':' after ") + after);
  }

  // At the top level open_ has just the file's own block. One-line Ifs put nothing on open_, so
  // lineIfs_ counts them, and the context adds what surrounds the Include of this file.
  bool topLevel() const {
    return context_.topLevel && open_.size() == 1 && !inFunction_ && lineIfs_ == 0;
  }

  // -------------------------------------------------------------------------------------------
  // Blocks

  struct BlockEnd {
    // Closed: a closer from the block's own set. Outer: one that an enclosing block waits for. In
    // both cases it is still unread. EndOfFile also stands for a parse given up at the nesting
    // limit.
    enum How { Closed, Outer, EndOfFile } how;
    Closer closer = Closer::Wend;
  };

  bool outerAccepts(Closer closer) const {
    for (size_t i = 0; i + 1 < open_.size(); ++i) {
      if (open_[i].accepts & bit(closer)) return true;
    }
    return false;
  }

  // Statements up to a closer in `accepts` (left for the caller), a closer of an enclosing
  // block, or the end of the file. Closers that match no open block are reported and skipped.
  BlockEnd parseBlock(Block& out, unsigned accepts) {
    open_.push_back({accepts, {}});
    BlockEnd end{BlockEnd::EndOfFile};
    while (true) {
      skipSeparators();
      if (at(Tok::EndOfFile) || abandoned_) break;
      if (keywordAssigned()) {  // `next = 1` is no closer
        parseStatementInto(out);
        continue;
      }
      if (std::optional<Closer> closer = closerHere()) {
        // Own set first, then the enclosing ones. In While, If, Wend the If's block does not take
        // the Wend but the While's does: the If ends as Outer and is reported unclosed, and the
        // While then closes with the same token.
        if (accepts & bit(*closer)) {
          end = {BlockEnd::Closed, *closer};
          break;
        }
        if (outerAccepts(*closer)) {
          end = {BlockEnd::Outer, *closer};
          break;
        }
        if (*closer != Closer::FunctionStart && *closer != Closer::TypeStart) {
          reportWithout(*closer);
          // The rest of the statement goes with the closer: `Next i` without a For gives one
          // message, none for the `i`.
          advance();
          panic_ = true;
          syncStatement();
          continue;
        }
      }
      // A Function or Type that ends nothing here is parsed like a statement; its own rule reports
      // it when it is misplaced.
      parseStatementInto(out);
    }
    // A declaration misplaced inside a block that is never closed is explained by that block's
    // message; inside a closed one it is reported when the enclosing block is known to close.
    std::vector<Diagnostic> pending = std::move(open_.back().pending);
    open_.pop_back();
    // Example: a Function after an unclosed While is parsed inside that While, whose block then
    // ends at the end of the file. The While is reported and the Function's message, pending here,
    // is dropped. With a Wend after the Function the message passes to the file's block and is
    // reported when that ends.
    if (end.how == BlockEnd::Closed || open_.empty()) {
      for (Diagnostic& d : pending) {
        if (open_.empty()) {
          diags_.error(d.loc, std::move(d.message));
        } else {
          open_.back().pending.push_back(std::move(d));
        }
      }
    }
    return end;
  }

  // "'Wend' without 'While'"; after a one-line If, a note on why it did not open a block.
  // An EndIf after an Else that was already reported closes that Else: it is no second mistake.
  void reportWithout(Closer closer) {
    bool ifPart = closer == Closer::Else || closer == Closer::ElseIf || closer == Closer::EndIf;
    if (closer == Closer::EndIf && orphanElse_) {
      orphanElse_ = false;
      return;
    }
    // Another unmatched closer or a new If clears the flag, so it excuses one EndIf at most.
    orphanElse_ = closer == Closer::Else || closer == Closer::ElseIf;
    report(tok().loc, closerText() + " without " + openerOf(closer));
    if (ifPart && lastIf_.valid() && lastIfOneLine_) {
      diags_.note(lastIf_, "the 'If' at " + posText(lastIf_) +
                               " has statements after its condition, so it ends with its line");
    }
  }

  static std::string openerOf(Closer closer) {
    switch (closer) {
      case Closer::ElseIf:
      case Closer::Else:
      case Closer::EndIf:
        return "'If'";
      case Closer::Wend:
        return "'While'";
      case Closer::Until:
      case Closer::Forever:
        return "'Repeat'";
      case Closer::Next:
        return "'For'";
      case Closer::Case:
      case Closer::Default:
      case Closer::EndSelect:
        return "'Select'";
      case Closer::EndFunction:
        return "'Function'";
      case Closer::EndType:
      case Closer::TypeStart:
      case Closer::FunctionStart:
        return "'Type'";
    }
    return "a block";
  }

  // "'While' at 3:1 is never closed: expected 'Wend' before the end of the file"
  void reportUnclosed(const Token& opener, const char* closer, const BlockEnd& end) {
    // After the nesting limit the blocks still open would look unclosed; the one message about the
    // limit stands for them.
    if (abandoned_) return;
    // closerText reads the current token: call this while the parser still stands on the closer
    // that ended the block from outside.
    std::string before = end.how == BlockEnd::EndOfFile
                             ? "the end of the file"
                             : closerText() + " at " + posText(tok().loc);
    report(opener.loc, quoted(opener.text) + " at " + posText(opener.loc) +
                           " is never closed: expected " + closer + " before " + before);
  }

  // Statements on the rest of a line, as a one-line If holds them: up to the end of the line
  // or a closer (its Else, its EndIf, or one of an enclosing block).
  void parseLineStatements(Block& out) {
    while (true) {
      while (accept(Tok::Colon)) {
      }
      if (atLineEnd() || atStatementEnd() || abandoned_) return;
      parseStatementInto(out);
    }
  }

  void parseStatementInto(Block& out) {
    size_t before = pos_;
    StmtPtr stmt = parseStatement();
    if (stmt) out.push_back(std::move(stmt));
    if (panic_) syncStatement();
    if (pos_ == before) advance();  // never stand still
  }

  // -------------------------------------------------------------------------------------------
  // Statements

  StmtPtr parseStatement() {
    if (keywordAssigned()) {
      keywordAsName("a variable");
      return nullptr;
    }
    switch (tok().kind) {
      case Tok::Name:
        return parseNameStatement();
      case Tok::Label:
        return parseLabel();
      case Tok::KwIf:
        return nested(&Parser::parseIf);
      case Tok::KwWhile:
        return nested(&Parser::parseWhile);
      case Tok::KwRepeat:
        return nested(&Parser::parseRepeat);
      case Tok::KwFor:
        return nested(&Parser::parseFor);
      case Tok::KwSelect:
        return nested(&Parser::parseSelect);
      case Tok::KwFunction:
        return nested(&Parser::parseFunction);
      case Tok::KwType:
        return nested(&Parser::parseType);
      case Tok::KwInclude:
        return nested(&Parser::parseInclude);
      case Tok::KwExit:
        return parseSimple<ExitStmt>();
      // An End that belongs to a closer has been taken by parseBlock or parseLineStatements before
      // this point, so this is the bare End.
      case Tok::KwEnd:
        return parseSimple<EndStmt>();
      case Tok::KwGoto:
        return parseGoto(StmtKind::Goto);
      case Tok::KwGosub:
        return parseGoto(StmtKind::Gosub);
      case Tok::KwReturn:
        return parseReturn();
      case Tok::KwData:
        return parseData();
      case Tok::KwRead:
        return parseRead();
      case Tok::KwRestore:
        return parseRestore();
      case Tok::KwLocal:
        return parseDecl(StmtKind::Local);
      case Tok::KwGlobal:
        return parseDecl(StmtKind::Global);
      case Tok::KwConst:
        return parseDecl(StmtKind::Const);
      case Tok::KwDim:
        return parseDim();
      case Tok::KwDelete:
        return parseDelete();
      case Tok::KwInsert:
        return parseInsert();
      case Tok::KwField:
        syntaxError(tok().loc, "'Field' is only allowed inside a 'Type'");
        return nullptr;
      default:
        expected("a statement");
        return nullptr;
    }
  }

  // Block statements count towards the nesting limit; past it the rest of the file is left.
  StmtPtr nested(StmtPtr (Parser::*rule)()) {
    // blockDepth_ began at the depth of the Include that brought this file, and an Include counts
    // as a level too. With 500 levels open the next one is refused here.
    if (blockDepth_ >= kMaxBlockDepth) {
      report(tok().loc, "the blocks are nested too deeply (more than " +
                            std::to_string(kMaxBlockDepth) + " levels)");
      // Makes the block loops stop and keeps reportUnclosed quiet; moving to EndOfFile lets the
      // rules already running finish without reading more.
      abandoned_ = true;
      while (!at(Tok::EndOfFile)) advance();
      return nullptr;
    }
    ++blockDepth_;
    StmtPtr stmt = (this->*rule)();
    --blockDepth_;
    return stmt;
  }

  // Completes a statement whose last token has just been read: the range ends at prev(). One with
  // a failure since its start is dropped, so the tree gets no half-read statement from the rules
  // that end here.
  template <class T>
  StmtPtr finish(std::unique_ptr<T> stmt, const Token& first, size_t failuresBefore) {
    stmt->range = {first.loc, prev().end};
    if (failures_ != failuresBefore) return nullptr;
    return stmt;
  }

  template <class T>
  StmtPtr parseSimple() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    expectStatementEnd();
    return finish(std::make_unique<T>(), first, failures);
  }

  // The text keeps the spelling, the key is for comparing. The range begins at the token and is as
  // long as its value, so for a name of four letters at column 5 it runs from 5 to 9.
  Name nameOf(const Token& token) const {
    Name name;
    name.text = std::string(token.value);
    name.key = lowerKey(token.value);
    SourceLoc end = token.loc;
    end.col += static_cast<uint32_t>(token.value.size());
    name.range = {token.loc, end};
    name.tag = token.tag;
    return name;
  }

  // Reads a name where one must stand; reports EXPECTED otherwise, or a keyword written
  // where a name of the kind `names` ("a variable") stands.
  std::optional<Name> expectName(const std::string& what, const char* names = nullptr) {
    // Without `names` a keyword gets the plain "expected" message. Nothing is read on failure, so
    // the caller still sees the wrong token.
    if (names && isKeyword(tok().kind)) {
      keywordAsName(names);
      return std::nullopt;
    }
    if (!at(Tok::Name)) {
      expected(what);
      return std::nullopt;
    }
    Name name = nameOf(tok());
    advance();
    return name;
  }

  // A keyword where a name stands: `last = 0`, `For step = 1 To 9`, `Function Step()`.
  void keywordAsName(const char* names) {
    syntaxError(tok().loc, keywordAsNameMessage(tok().value, names));
  }
  bool keywordAssigned() const {
    switch (tok().kind) {
      // Statements whose words take what follows: `Local = 3` lacks its name.
      case Tok::KwLocal:
      case Tok::KwGlobal:
      case Tok::KwConst:
      case Tok::KwDim:
      case Tok::KwFor:
      case Tok::KwFunction:
      case Tok::KwType:
      case Tok::KwField:
      case Tok::KwGoto:
      case Tok::KwGosub:
      case Tok::KwRestore:
      case Tok::KwInclude:
      case Tok::KwIf:
      case Tok::KwElseIf:
      case Tok::KwWhile:
      case Tok::KwUntil:
      case Tok::KwReturn:
      case Tok::KwSelect:
      case Tok::KwCase:
      case Tok::KwRead:
      case Tok::KwInsert:
      case Tok::KwDelete:
        return false;
      default:
        // For the other keywords an '=' right behind is taken as an attempt to assign: `last = 0`,
        // `next = 1`.
        return isKeyword(tok().kind) && ahead(1).kind == Tok::Eq;
    }
  }

  std::unique_ptr<NameExpr> nameExpr(const Token& token) {
    auto expr = std::make_unique<NameExpr>();
    expr->name = nameOf(token);
    expr->range = {token.loc, token.end};
    return expr;
  }

  // Index of the ')' matching the '(' at `open` in the same statement, if there is one. The
  // search ends at the statement's end, so that a line of broken statements is read once.
  std::optional<size_t> matchingParen(size_t open) const {
    int depth = 0;
    for (size_t i = open; i < toks_.size(); ++i) {
      Tok kind = toks_[i].kind;
      if (kind == Tok::Newline || kind == Tok::Colon || kind == Tok::EndOfFile) break;
      if (kind == Tok::LParen) ++depth;
      // In `a(b(1)) = 2` the depth goes 1, 2, 1, 0, and the second ')' is the one returned.
      if (kind == Tok::RParen && --depth == 0) return i;
    }
    return std::nullopt;
  }

  // Seen after a ')', these show that the parentheses were part of an argument. A comma counts:
  // `Shoot (a), 5` passes two arguments.
  static bool continuesExpression(Tok kind) {
    return kind == Tok::Comma || kind == Tok::Backslash || kind == Tok::Caret ||
           binaryLevel(kind) > 0;
  }

  // A statement that starts with a name: an assignment (`x = 1`, `a(1, 2) = 5`, `o\f\g = 3`)
  // or a call with or without parentheses (`Color(255, 0, 0)`, `Color 255, 0, 0`,
  // `Shoot (1+2)*3, 4`), told apart by what follows the name and its parentheses.
  StmtPtr parseNameStatement() {
    Token first = tok();
    size_t failures = failures_;
    Tok next = ahead(1).kind;
    bool assignment = next == Tok::Eq || next == Tok::Backslash;
    bool parenCall = false;
    if (next == Tok::LParen) {
      // `a(1)\f = 3` assigns a field of an element; `Print (First T)\name + ""` passes a
      // value: the '=' after the field chain tells them apart.
      std::optional<size_t> close = matchingParen(pos_ + 1);
      // For `a(1)\f = 3` the ')' is the fourth token, the loop steps over `\f` and `after` ends on
      // the '='. Without a matching ')' this is taken as a call, so that parseCallArguments
      // reports what is missing.
      size_t after = close ? *close + 1 : pos_ + 1;
      while (toks_[after].kind == Tok::Backslash && toks_[after + 1].kind == Tok::Name) after += 2;
      assignment = close && toks_[after].kind == Tok::Eq;
      Tok following = close ? toks_[*close + 1].kind : Tok::Newline;
      // `Shoot (1+2)*3, 4` has a '*' behind the ')': parenCall stays false and the list is read as
      // the two arguments (1+2)*3 and 4.
      parenCall = !assignment && !continuesExpression(following);
    }
    if (assignment) return parseAssignment(first, failures);
    auto call = std::make_unique<CallExpr>();
    call->name = nameOf(first);
    advance();
    if (parenCall) {
      parseCallArguments(*call);
    } else if (!atStatementEnd()) {
      if (!canStartExpr()) {
        bool none = context_.takesNoArguments && *context_.takesNoArguments &&
                    (*context_.takesNoArguments)(lowerKey(first.value));
        expected(none ? "end of line or ':' after " + quoted(first.text)
                      : "'=' or the arguments of " + quoted(first.text));
      } else {
        parseArgumentList(call->args);
      }
    }
    call->range = {first.loc, prev().end};
    expectStatementEnd();
    auto stmt = std::make_unique<CallStmt>();
    stmt->call = std::move(call);
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseAssignment(const Token& first, size_t failures) {
    auto stmt = std::make_unique<AssignStmt>();
    // parsePostfix and not parseExpr, which would read the '=' as a comparison. The value does go
    // through parseExpr, so `a = b = c` stores the result of comparing b with c in a.
    stmt->target = parsePostfix();
    if (stmt->target && !accept(Tok::Eq)) {
      expected("'=' after " + describeTarget(*stmt->target));
    }
    if (!panic_) stmt->value = parseExpr();
    expectStatementEnd("the assignment");
    return finish(std::move(stmt), first, failures);
  }

  // The place an assignment writes, for messages: only a field chain reaches here without its
  // '=' (a name or an element is taken as an assignment only when its '=' was seen).
  static std::string describeTarget(const Expr& target) {
    if (target.kind == ExprKind::Field)
      return "the field '" + target.as<FieldExpr>().field.text + "'";
    return "the assignment's target";
  }

  // No statement end is asked for: another statement may follow the label on its line.
  StmtPtr parseLabel() {
    Token first = tok();
    auto stmt = std::make_unique<LabelStmt>();
    stmt->name = nameOf(first);
    advance();
    stmt->range = {first.loc, first.end};
    return stmt;
  }

  // If cond [Then] statements [Else statements] on one line, or the block form.
  StmtPtr parseIf() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<IfStmt>();
    // Set early because parseIfLineParts names this position when it meets a second Else.
    stmt->range.begin = first.loc;
    lastIf_ = first.loc;
    lastIfOneLine_ = false;
    orphanElse_ = false;
    stmt->cond = parseExpr();
    bool then = false;
    if (!panic_) {
      then = accept(Tok::KwThen);
      // Then may be left out: `If hit Exit` is a one-line If, because Exit can start a statement.
      if (!then && !atLineEnd() && !canStartStatement() && !at(Tok::Colon)) {
        expected("'Then' or end of line after the If condition");
      }
    }
    bool skipped = false;
    if (panic_) {
      // Go on from the Then, if the line has one, to tell the two forms apart; a line that
      // goes on without one is taken as a one-line If.
      while (!atLineEnd() && !at(Tok::KwThen)) {
        advance();
        skipped = true;
      }
      then = accept(Tok::KwThen);
      // True only when tokens were passed over and no Then was found. The panic is ended so that
      // the body is parsed and its own mistakes are reported.
      skipped = skipped && !then;
      panic_ = false;
    }
    // Taken before the body: mistakes in the body drop statements there, not this If. When it is
    // false the body is still parsed, so that its EndIf finds its If, and null is returned.
    bool header = failures_ == failures;
    // A header that went wrong before its line ended is read as a block when an EndIf for it
    // follows, so that the EndIf is no second mistake.
    if (skipped && !blockIfBodyFollows()) {
      stmt->singleLine = true;
    } else if (atLineEnd()) {
      parseIfBlock(first, *stmt);
      lastIf_ = first.loc;
      lastIfOneLine_ = false;
    } else {
      stmt->singleLine = true;
      parseIfLine(*stmt);
      lastIf_ = first.loc;
      lastIfOneLine_ = true;
    }
    stmt->range = {first.loc, prev().end};
    return header ? std::move(stmt) : nullptr;
  }

  // Whether, from the end of an If's line, the lines up to an EndIf of that If look like its
  // body: the Ifs they open are closed before it, and no Function or Type comes first.
  bool blockIfBodyFollows() const {
    // Reads ahead without moving pos_, looking at the first word of each line. With `If b Then`,
    // `EndIf`, `EndIf` on the lines ahead the depth goes to 1, back to 0, and the second EndIf
    // gives true.
    int depth = 0;
    for (size_t i = pos_; i + 1 < toks_.size(); ++i) {
      if (toks_[i].kind != Tok::Newline) continue;
      Tok kind = toks_[i + 1].kind;
      Tok next = i + 2 < toks_.size() ? toks_[i + 2].kind : Tok::EndOfFile;
      if (kind == Tok::KwFunction || kind == Tok::KwType ||
          (kind == Tok::KwEnd && (next == Tok::KwFunction || next == Tok::KwType))) {
        return false;
      }
      if (kind == Tok::KwEndIf || (kind == Tok::KwEnd && next == Tok::KwIf)) {
        if (depth == 0) return true;
        --depth;
      }
      if (kind == Tok::KwIf) {
        // A block If has nothing after its Then (or no Then) on its line.
        size_t j = i + 2;
        while (toks_[j].kind != Tok::Newline && toks_[j].kind != Tok::EndOfFile &&
               toks_[j].kind != Tok::KwThen) {
          ++j;
        }
        Tok after = toks_[j].kind == Tok::KwThen ? toks_[j + 1].kind : Tok::Newline;
        if (after == Tok::Newline || after == Tok::EndOfFile) ++depth;
      }
    }
    return false;
  }

  void parseIfLine(IfStmt& stmt) {
    // While this is above 0 topLevel is false, so a Function or Type on the line is reported as
    // misplaced.
    ++lineIfs_;
    parseIfLineParts(stmt);
    --lineIfs_;
  }

  void parseIfLineParts(IfStmt& stmt) {
    parseLineStatements(stmt.then);
    while (at(Tok::KwElseIf)) {
      ElseIf part;
      part.loc = tok().loc;
      advance();
      part.cond = parseElseIfCondition();
      parseLineStatements(part.body);
      // A part with a bad condition is left out, but its statements were parsed, so their mistakes
      // are reported too.
      if (part.cond) stmt.elseIfs.push_back(std::move(part));
    }
    if (at(Tok::KwElse)) {
      SourceLoc elseLoc = tok().loc;
      advance();
      stmt.hasElse = true;
      parseLineStatements(stmt.otherwise);
      // parseLineStatements stops at a second Else as at a closer. Left alone, it would reach the
      // enclosing block and be taken there as that block's own or as one without an If.
      if (at(Tok::KwElse) || at(Tok::KwElseIf)) {
        report(tok().loc, "the 'If' at " + posText(stmt.range.begin) +
                              " already has an 'Else' at " + posText(elseLoc));
        panic_ = true;
        syncStatement();
      }
    }
    // The EndIf is optional here; one on the same line is taken as this If's, even inside a block
    // If.
    if (closerHere() == Closer::EndIf) {
      consumeCloser();
      expectStatementEnd();
    }
  }

  // Null after a mistake, with the panic already ended, so that both callers can parse the
  // statements that follow.
  ExprPtr parseElseIfCondition() {
    ExprPtr cond = parseExpr();
    if (!panic_ && !accept(Tok::KwThen) && !atLineEnd() && !canStartStatement() &&
        !at(Tok::Colon)) {
      expected("'Then' or end of line after the ElseIf condition");
    }
    if (panic_) {
      syncStatement();
      return nullptr;
    }
    return cond;
  }

  void parseIfBlock(const Token& opener, IfStmt& stmt) {
    const unsigned parts = bit(Closer::ElseIf) | bit(Closer::Else) | bit(Closer::EndIf);
    // Each call stops on the next part's word, unread, and the loop looks at it. The If is
    // finished by an EndIf, or by another ending, which is reported below.
    BlockEnd end = parseBlock(stmt.then, parts);
    SourceLoc elseLoc;
    while (end.how == BlockEnd::Closed && end.closer != Closer::EndIf) {
      // `Else If` in two words is the same as ElseIf. So an Else with an If right behind it on its
      // line opens a further part here, not a nested If.
      bool elseIf = end.closer == Closer::ElseIf || ahead(1).kind == Tok::KwIf;
      SourceLoc loc = tok().loc;
      if (elseIf && elseLoc.valid()) {
        report(loc, "'ElseIf' after the 'Else' of the 'If' at " + posText(opener.loc));
      } else if (!elseIf && elseLoc.valid()) {
        report(loc, "the 'If' at " + posText(opener.loc) + " already has an 'Else' at " +
                        posText(elseLoc));
      }
      if (elseIf) {
        ElseIf part;
        part.loc = loc;
        if (!at(Tok::KwElseIf)) advance();  // Else If
        advance();
        part.cond = parseElseIfCondition();
        end = parseBlock(part.body, parts);
        // Parts after the Else are parsed for their mistakes and then dropped, as is a second
        // Else's body below.
        if (part.cond && !elseLoc.valid()) stmt.elseIfs.push_back(std::move(part));
      } else {
        Block body;
        advance();
        bool first = !elseLoc.valid();
        if (first) elseLoc = loc;
        end = parseBlock(body, parts);
        if (first) {
          stmt.hasElse = true;
          stmt.otherwise = std::move(body);
        }
      }
    }
    if (end.how == BlockEnd::Closed) {
      consumeCloser();
      expectStatementEnd();
    } else {
      // The token that ended the block stays unread: it belongs to an enclosing block.
      reportUnclosed(opener, "'EndIf'", end);
    }
  }

  // The statement after a block header: its end, then the body to `closers`.
  bool headerEnd(const char* after) {
    expectStatementEnd(after);
    // Asked before syncStatement, which ends the panic. The callers go on to the body in either
    // case.
    bool good = !panic_;
    if (panic_) syncStatement();
    return good;
  }

  StmtPtr parseWhile() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<WhileStmt>();
    stmt->cond = parseExpr();
    // With a bad header the body is parsed all the same, or its Wend would be reported as lacking
    // a While; the loop itself is then left out of the tree.
    bool header = headerEnd("the While condition") && failures_ == failures;
    BlockEnd end = parseBlock(stmt->body, bit(Closer::Wend));
    if (end.how == BlockEnd::Closed) {
      consumeCloser();
      expectStatementEnd();
    } else {
      reportUnclosed(first, "'Wend'", end);
    }
    stmt->range = {first.loc, prev().end};
    return header ? std::move(stmt) : nullptr;
  }

  StmtPtr parseRepeat() {
    Token first = tok();
    advance();
    auto stmt = std::make_unique<RepeatStmt>();
    headerEnd("'Repeat'");
    BlockEnd end = parseBlock(stmt->body, bit(Closer::Until) | bit(Closer::Forever));
    bool good = true;
    if (end.how != BlockEnd::Closed) {
      reportUnclosed(first, "'Until' or 'Forever'", end);
    } else if (end.closer == Closer::Until) {
      advance();
      // Counted from here, so just the Until condition can drop the loop; mistakes in the body
      // have dropped their own statements.
      size_t failures = failures_;
      stmt->until = parseExpr();
      expectStatementEnd("the Until condition");
      good = failures_ == failures;
    } else {
      advance();
      expectStatementEnd();
    }
    stmt->range = {first.loc, prev().end};
    return good ? std::move(stmt) : nullptr;
  }

  // For v = first To last [Step s] ... Next [v], or For v.T = Each T ... Next.
  StmtPtr parseFor() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    std::unique_ptr<NameExpr> var;
    if (at(Tok::Name)) {
      var = nameExpr(tok());
      advance();
    } else if (isKeyword(tok().kind) && ahead(1).kind == Tok::Eq) {
      keywordAsName("a variable");
    } else {
      expected("a variable name after 'For'");
    }
    if (var && !accept(Tok::Eq)) {
      expected("'=' after the For variable " + quoted(var->name.text));
    }
    StmtPtr stmt;
    Block* body = nullptr;
    if (!panic_ && accept(Tok::KwEach)) {
      auto each = std::make_unique<ForEachStmt>();
      if (std::optional<Name> type = expectName("a type name after 'Each'")) each->typeName = *type;
      each->var = std::move(var);
      // The node is on the heap, so this pointer stays good when `stmt` takes over the ownership.
      body = &each->body;
      stmt = std::move(each);
    } else {
      // Also the way for a header that failed before its form was known: the ForStmt then serves
      // to hold the body up to the Next and is dropped.
      auto loop = std::make_unique<ForStmt>();
      if (!panic_) loop->first = parseExpr();
      if (!panic_ && !accept(Tok::KwTo)) expected("'To' after the first value of the For loop");
      if (!panic_) loop->last = parseExpr();
      if (!panic_ && accept(Tok::KwStep)) loop->step = parseExpr();
      loop->var = std::move(var);
      body = &loop->body;
      stmt = std::move(loop);
    }
    bool header = headerEnd("the For loop's header") && failures_ == failures;
    BlockEnd end = parseBlock(*body, bit(Closer::Next));
    if (end.how == BlockEnd::Closed) {
      parseNext(first, stmt.get());
    } else {
      reportUnclosed(first, "'Next'", end);
    }
    stmt->range = {first.loc, prev().end};
    return header ? std::move(stmt) : nullptr;
  }

  // Next [v]: a named variable must be the loop's own.
  void parseNext(const Token& opener, Stmt* loop) {
    advance();
    // `Next i` names the loop's variable, while in `Next i = 1` the name starts the next
    // statement: an '=', '(' or '\' behind it decides.
    if (at(Tok::Name) && ahead(1).kind != Tok::Eq && ahead(1).kind != Tok::LParen &&
        ahead(1).kind != Tok::Backslash) {
      const NameExpr* var = loop->kind == StmtKind::For ? loop->as<ForStmt>().var.get()
                                                        : loop->as<ForEachStmt>().var.get();
      // Compared by key, so `Next I` closes `For i`. A mismatch is reported without a panic and
      // the name is read, which keeps the loop in the tree. A variable missing after a bad header
      // is not checked.
      if (var && lowerKey(tok().value) != var->name.key) {
        report(tok().loc, "'Next " + std::string(tok().value) + "' does not match the 'For " +
                              var->name.text + "' at " + posText(opener.loc));
      }
      advance();
    }
    expectStatementEnd();
  }

  StmtPtr parseSelect() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<SelectStmt>();
    stmt->subject = parseExpr();
    bool header = headerEnd("the Select value") && failures_ == failures;
    const unsigned parts = bit(Closer::Case) | bit(Closer::Default) | bit(Closer::EndSelect);
    // Reads up to the first part's word; from there each turn of the loop handles one Case or
    // Default and leaves the parser on the next word.
    BlockEnd end = parseSelectStart(first, parts);
    while (end.how == BlockEnd::Closed && end.closer != Closer::EndSelect) {
      SourceLoc loc = tok().loc;
      advance();
      if (end.closer == Closer::Case) {
        Case part;
        part.loc = loc;
        // Taken anew for each Case: bad values drop that Case and leave the Select and its other
        // parts.
        size_t caseFailures = failures_;
        parseArgumentList(part.values);
        bool good = headerEnd("the Case values") && failures_ == caseFailures;
        end = parseBlock(part.body, parts);
        if (good) stmt->cases.push_back(std::move(part));
      } else {
        if (stmt->hasDefault) {
          report(loc, "the 'Select' at " + posText(first.loc) + " already has a 'Default' at " +
                          posText(stmt->defaultLoc));
        }
        headerEnd("'Default'");
        Block body;
        end = parseBlock(body, parts);
        // The first Default is the one kept; the body of a later one was parsed just for its
        // mistakes.
        if (!stmt->hasDefault) {
          stmt->hasDefault = true;
          stmt->defaultLoc = loc;
          stmt->otherwise = std::move(body);
        }
      }
    }
    if (end.how == BlockEnd::Closed) {
      consumeCloser();
      expectStatementEnd();
    } else {
      reportUnclosed(first, "'End Select'", end);
    }
    stmt->range = {first.loc, prev().end};
    return header ? std::move(stmt) : nullptr;
  }

  // Before the first Case only comments and empty lines may stand: what else stands there is
  // reported once and skipped.
  BlockEnd parseSelectStart(const Token& opener, unsigned parts) {
    Block ignored;
    bool reported = false;
    while (true) {
      skipSeparators();
      std::optional<Closer> closer = closerHere();
      if (closer && (parts & bit(*closer))) return {BlockEnd::Closed, *closer};
      if (at(Tok::EndOfFile) || (closer && outerAccepts(*closer)) ||
          closer == Closer::FunctionStart || closer == Closer::TypeStart) {
        // parseBlock settles how the Select ends: it stops at once at the end of the file or an
        // outer closer. A Function or Type that no enclosing block waits for is parsed there as a
        // misplaced declaration before the first Case is reached.
        return parseBlock(ignored, parts);
      }
      if (!reported) {
        expected("'Case', 'Default' or 'End Select' after the 'Select' at " + posText(opener.loc));
        reported = true;
      }
      panic_ = true;
      syncStatement();
    }
  }

  StmtPtr parseFunction() {
    Token first = tok();
    bool top = topLevel();
    advance();
    auto stmt = std::make_unique<FunctionDecl>();
    std::optional<Name> name = expectName("the function's name after 'Function'", "a function");
    if (name) {
      stmt->name = *name;
      parseParameters(*stmt);
    }
    headerEnd("the function's parameters");
    bool wasInFunction = inFunction_;
    // An Include in the body passes this on, so that the included file knows it is not at the top
    // level.
    inFunction_ = true;
    // A Function or Type here means the End Function was forgotten: the body ends before it, this
    // function is reported as unclosed, and the declaration is parsed next as a sibling.
    const unsigned ends =
        bit(Closer::EndFunction) | bit(Closer::FunctionStart) | bit(Closer::TypeStart);
    BlockEnd end = parseBlock(stmt->body, ends);
    inFunction_ = wasInFunction;
    if (end.how == BlockEnd::Closed && end.closer == Closer::EndFunction) {
      // The position of the End Function itself; it is not set for a function left open.
      stmt->endLoc = tok().loc;
      consumeCloser();
      expectStatementEnd();
    } else {
      reportUnclosed(first, "'End Function'", end);
    }
    stmt->range = {first.loc, prev().end};
    if (!top) {
      // Reported after the whole declaration was read, so its End Function is not reported as
      // well.
      misplaced(first.loc, "'Function' is only allowed at the top level");
      return nullptr;
    }
    return name ? std::move(stmt) : nullptr;
  }

  void parseParameters(FunctionDecl& function) {
    if (!accept(Tok::LParen)) {
      // `Function Start` without parentheses has no parameters, provided the statement ends there.
      if (!atStatementEnd()) expected("'(' and the parameters after " + quoted(function.name.text));
      return;
    }
    if (accept(Tok::RParen)) return;
    while (!panic_) {
      std::optional<Name> name =
          expectName("a parameter name after " + quoted(prev().text), "a parameter");
      if (!name) return;
      Param param;
      param.name = *name;
      if (accept(Tok::Eq)) param.defaultValue = parseExpr();
      if (panic_) return;
      function.params.push_back(std::move(param));
      if (accept(Tok::RParen)) return;
      if (!accept(Tok::Comma)) {
        expected("',' or ')' in the parameters of " + quoted(function.name.text));
      }
    }
  }

  StmtPtr parseType() {
    Token first = tok();
    bool top = topLevel();
    advance();
    auto stmt = std::make_unique<TypeDecl>();
    std::optional<Name> name = expectName("the type's name after 'Type'", "a type");
    if (name) stmt->name = *name;
    headerEnd("the type's name");
    // Fields have no block of their own on open_; this loop does its own search for the End Type
    // and stops where another declaration or an enclosing block's closer shows that it was
    // forgotten.
    while (true) {
      skipSeparators();
      std::optional<Closer> closer = closerHere();
      if (closer == Closer::EndType) {
        consumeCloser();
        expectStatementEnd();
        break;
      }
      if (at(Tok::EndOfFile) || closer == Closer::FunctionStart || closer == Closer::TypeStart ||
          (closer && outerAccepts(*closer)) || abandoned_) {
        BlockEnd end{at(Tok::EndOfFile) ? BlockEnd::EndOfFile : BlockEnd::Outer};
        reportUnclosed(first, "'End Type'", end);
        break;
      }
      if (!accept(Tok::KwField)) {
        expected("'Field' or 'End Type' in the Type" +
                 (name ? " " + quoted(name->text) : std::string()));
        // A statement among the fields is passed over when the Type's End Type follows;
        // otherwise the End Type was forgotten: the Type ends here and the line is parsed as
        // what it is.
        if (endTypeAhead()) {
          syncStatement();
          continue;
        }
        // Nothing is read, so the enclosing block parses this line; the panic has to end or its
        // mistakes would be silent.
        panic_ = false;
        break;
      }
      parseFields(*stmt);
      // Fields read before the mistake stay in the Type, and the Type itself is kept.
      if (panic_) syncStatement();
    }
    stmt->range = {first.loc, prev().end};
    if (!top) {
      misplaced(first.loc, "'Type' is only allowed at the top level");
      return nullptr;
    }
    return name ? std::move(stmt) : nullptr;
  }

  // Whether an 'End Type' starts a statement before the next Type, Function or the file's end.
  bool endTypeAhead() const {
    // False at first, so the statement the parser stands in is not looked at. Later only the first
    // token after a Newline or Colon counts: an End Type in the middle of a statement is passed
    // by.
    bool start = false;
    for (size_t i = pos_; i + 1 < toks_.size(); ++i) {
      Tok kind = toks_[i].kind;
      if (kind == Tok::Newline || kind == Tok::Colon) {
        start = true;
        continue;
      }
      if (start) {
        if (kind == Tok::KwType || kind == Tok::KwFunction) return false;
        if (kind == Tok::KwEnd && toks_[i + 1].kind == Tok::KwType) return true;
        if (kind == Tok::KwEnd && toks_[i + 1].kind == Tok::KwFunction) return false;
      }
      start = false;
    }
    return false;
  }

  void parseFields(TypeDecl& type) {
    do {
      std::optional<Name> name = expectName("a field name after " + quoted(prev().text), "a field");
      if (!name) return;
      type.fields.push_back({*name});
    } while (accept(Tok::Comma));
    expectStatementEnd("the fields");
  }

  StmtPtr parseInclude() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<IncludeStmt>();
    if (!at(Tok::String)) {
      expected("a file name in quotes after 'Include'");
      return finish(std::move(stmt), first, failures);
    }
    Token path = tok();
    advance();
    stmt->path = std::string(path.value);
    stmt->pathRange = {path.loc, path.end};
    expectStatementEnd();
    // A file is loaded only for an Include that is complete; a broken one adds no messages from
    // inside the file.
    if (failures_ == failures) loadInclude(*stmt);
    return finish(std::move(stmt), first, failures);
  }

  void loadInclude(IncludeStmt& stmt) {
    // Checked before loading, so the file that would exceed the limit is not read.
    if (context_.includeDepth >= kMaxIncludeDepth) {
      report(stmt.pathRange.begin, "the includes are nested too deeply (more than " +
                                       std::to_string(kMaxIncludeDepth) + " files)");
      return;
    }
    std::string reason;
    std::optional<SourceManager::Loaded> loaded = sources_.loadInclude(stmt.path, file_, reason);
    if (!loaded) {
      report(stmt.pathRange.begin,
             "cannot read the included file \"" + stmt.path + "\": " + reason);
      return;
    }
    stmt.file = loaded->id;
    stmt.loaded = true;
    stmt.again = loaded->again;
    // For a file met again the body stays empty; `file` and `loaded` still tell the tools which
    // file the path names.
    if (stmt.again) return;
    Context context;
    // Asked here, where the Include stands: a Function in the file is at the top level only if the
    // Include is.
    context.topLevel = topLevel();
    context.inFunction = inFunction_;
    context.includeDepth = context_.includeDepth + 1;
    context.blockDepth = blockDepth_;
    context.takesNoArguments = context_.takesNoArguments;
    // The inner parser shares the sources and the messages but has its own tokens, open blocks and
    // flags. A block left open in the included file is reported there and cannot take closers from
    // this one.
    Parser inner(sources_, loaded->id, diags_, context);
    stmt.body = inner.parseFile();
  }

  StmtPtr parseGoto(StmtKind kind) {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<GotoStmt>(kind);
    // A label may be spelled like a keyword (.end, .next): after Goto nothing else can stand.
    if (isKeyword(tok().kind)) {
      stmt->label = nameOf(tok());
      advance();
    } else if (std::optional<Name> label = expectName("a label name after " + quoted(first.text))) {
      stmt->label = *label;
    }
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseReturn() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<ReturnStmt>();
    // A closer counts as the end, so in `If a Return Else b = 1` the Return has no value.
    if (!atStatementEnd()) stmt->value = parseExpr();
    expectStatementEnd("the Return value");
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseData() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<DataStmt>();
    // Asks for at least one item: parseExpr reports a Data with nothing behind it.
    parseArgumentList(stmt->items);
    expectStatementEnd("the Data items");
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseRead() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<ReadStmt>();
    do {
      if (isKeyword(tok().kind) && !panic_) {
        keywordAsName("a variable");
        break;
      }
      ExprPtr target = at(Tok::Name) ? parsePostfix() : nullptr;
      // parsePostfix may also return `Str x`, a call without parentheses, which is no place to
      // store to. A call with parentheses may be an array element; the parser cannot tell, so it
      // lets it pass.
      bool assignable =
          target && (target->kind == ExprKind::Name || target->kind == ExprKind::Field ||
                     (target->kind == ExprKind::Call && target->as<CallExpr>().parens));
      if (!assignable) {
        if (!panic_)
          expected("a variable, array element or field to read into after " + quoted(prev().text));
        break;
      }
      stmt->targets.push_back(std::move(target));
    } while (accept(Tok::Comma));
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseRestore() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<RestoreStmt>();
    if (at(Tok::Name)) {
      stmt->hasLabel = true;
      stmt->label = nameOf(tok());
      advance();
    } else if (!atStatementEnd()) {
      expected("a label name or end of line after 'Restore'");
    }
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  // Local, Global and Const: names with optional values (required for Const).
  StmtPtr parseDecl(StmtKind kind) {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<DeclStmt>(kind);
    do {
      std::optional<Name> name = expectName("a name after " + quoted(prev().text),
                                            kind == StmtKind::Const ? "a constant" : "a variable");
      if (!name) break;
      VarDecl var;
      var.name = *name;
      if (accept(Tok::Eq)) {
        var.init = parseExpr();
      } else if (kind == StmtKind::Const) {
        expected("'=' and a value for the constant " + quoted(name->text));
      }
      // Stops before the push: a name whose value is missing or broken is not stored.
      if (panic_) break;
      stmt->vars.push_back(std::move(var));
    } while (accept(Tok::Comma));
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseDim() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<DimStmt>();
    do {
      std::optional<Name> name =
          expectName("an array name after " + quoted(prev().text), "an array");
      if (!name) break;
      DimDecl array;
      array.name = *name;
      if (!at(Tok::LParen)) {
        expected("'(' and the bounds after the array " + quoted(name->text));
        break;
      }
      // Kept so that a missing ')' can be reported with the place of its '('.
      SourceLoc open = tok().loc;
      advance();
      parseArgumentList(array.bounds);
      if (!panic_ && !accept(Tok::RParen)) expectClose(open);
      if (panic_) break;
      stmt->arrays.push_back(std::move(array));
    } while (accept(Tok::Comma));
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseDelete() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    if (accept(Tok::KwEach)) {
      auto stmt = std::make_unique<DeleteEachStmt>();
      if (std::optional<Name> type = expectName("a type name after 'Each'")) stmt->typeName = *type;
      expectStatementEnd();
      return finish(std::move(stmt), first, failures);
    }
    auto stmt = std::make_unique<DeleteStmt>();
    stmt->object = parseExpr();
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  StmtPtr parseInsert() {
    Token first = tok();
    size_t failures = failures_;
    advance();
    auto stmt = std::make_unique<InsertStmt>();
    stmt->object = parseExpr();
    if (!panic_) {
      // Before and After also start an expression, but they are no binary operators, so parseExpr
      // stops in front of them: in `Insert a Before b` the object is `a`.
      if (accept(Tok::KwBefore)) {
        stmt->before = true;
      } else if (!accept(Tok::KwAfter)) {
        expected("'Before' or 'After' after the object to insert");
      }
    }
    if (!panic_) stmt->target = parseExpr();
    expectStatementEnd();
    return finish(std::move(stmt), first, failures);
  }

  // -------------------------------------------------------------------------------------------
  // Expressions, loosest first: levels 9 (And Or Xor) to 4 (* / Mod) by precedence climbing,
  // then unary operators and Not, then ^, then calls, fields and primaries.

  // The level of a binary operator of levels 4 to 9, or 0.
  static int binaryLevel(Tok kind) {
    // A higher number binds more loosely. 8 is missing because it belongs to Not, which
    // parseOperand handles. And, Or and Xor share 9, so `a Or b And c` is (a Or b) And c.
    switch (kind) {
      case Tok::Star:
      case Tok::Slash:
      case Tok::KwMod:
        return 4;
      case Tok::KwShl:
      case Tok::KwShr:
      case Tok::KwSar:
        return 5;
      case Tok::Plus:
      case Tok::Minus:
        return 6;
      case Tok::Eq:
      case Tok::Ne:
      case Tok::Lt:
      case Tok::Gt:
      case Tok::Le:
      case Tok::Ge:
        return 7;
      case Tok::KwAnd:
      case Tok::KwOr:
      case Tok::KwXor:
        return 9;
      default:
        return 0;
    }
  }

  // Call it only with a token whose binaryLevel is above 0. The default case is not reached then;
  // parsePower names Pow itself.
  static BinaryOp binaryOp(Tok kind) {
    switch (kind) {
      case Tok::Star:
        return BinaryOp::Mul;
      case Tok::Slash:
        return BinaryOp::Div;
      case Tok::KwMod:
        return BinaryOp::Mod;
      case Tok::KwShl:
        return BinaryOp::Shl;
      case Tok::KwShr:
        return BinaryOp::Shr;
      case Tok::KwSar:
        return BinaryOp::Sar;
      case Tok::Plus:
        return BinaryOp::Add;
      case Tok::Minus:
        return BinaryOp::Sub;
      case Tok::Eq:
        return BinaryOp::Eq;
      case Tok::Ne:
        return BinaryOp::Ne;
      case Tok::Lt:
        return BinaryOp::Lt;
      case Tok::Gt:
        return BinaryOp::Gt;
      case Tok::Le:
        return BinaryOp::Le;
      case Tok::Ge:
        return BinaryOp::Ge;
      case Tok::KwAnd:
        return BinaryOp::And;
      case Tok::KwOr:
        return BinaryOp::Or;
      case Tok::KwXor:
        return BinaryOp::Xor;
      default:
        return BinaryOp::Pow;
    }
  }

  ExprPtr parseExpr() { return parseBinary(9); }

  // Both operands must be there. The range is taken from them before they are moved away.
  static ExprPtr makeBinary(BinaryOp op, SourceLoc opLoc, ExprPtr lhs, ExprPtr rhs) {
    auto expr = std::make_unique<BinaryExpr>();
    expr->op = op;
    expr->opLoc = opLoc;
    expr->range = {lhs->range.begin, rhs->range.end};
    expr->lhs = std::move(lhs);
    expr->rhs = std::move(rhs);
    return expr;
  }

  // Operators of levels up to `maxLevel`, left to right within a level.
  ExprPtr parseBinary(int maxLevel) {
    ExprPtr lhs = parseOperand();
    ChainDepth chain(exprDepth_);
    while (lhs) {
      int level = binaryLevel(tok().kind);
      if (level == 0 || level > maxLevel) break;
      Token op = tok();
      if (!chain.step(*this)) return nullptr;
      advance();
      // One level tighter than the operator. `1 + 2 * 3`: '+' is 6, parseBinary(5) takes 2 * 3,
      // giving 1 + (2 * 3). `8 - 3 - 2`: parseBinary(5) takes just the 3 and the loop goes on,
      // giving (8 - 3) - 2.
      ExprPtr rhs = parseBinary(level - 1);
      if (!rhs) return nullptr;
      lhs = makeBinary(binaryOp(op.kind), op.loc, std::move(lhs), std::move(rhs));
    }
    return lhs;
  }

  // Holds one level for the time of a scope, so that early returns give it back too.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  };

  // Each operator of a chain (a + b + c, a ^ b ^ c, a\b\c) nests the tree one level deeper,
  // so a chain counts towards the same limit as parentheses.
  struct ChainDepth {
    int& depth;
    int added = 0;
    explicit ChainDepth(int& d) : depth(d) {}
    ~ChainDepth() { depth -= added; }
    bool step(Parser& parser) {
      ++depth;
      ++added;
      return !parser.tooDeep();
    }
  };

  bool tooDeep() {
    // Depth 1000 is still accepted and 1001 is not. The panic set here keeps the many callers that
    // now return null from adding messages.
    if (exprDepth_ <= kMaxExprDepth) return false;
    syntaxError(tok().loc, "the expression is nested too deeply (more than " +
                               std::to_string(kMaxExprDepth) + " levels)");
    return true;
  }

  static ExprPtr makeUnary(UnaryOp op, const Token& opTok, ExprPtr operand) {
    auto expr = std::make_unique<UnaryExpr>();
    expr->op = op;
    expr->opLoc = opTok.loc;
    expr->range = {opTok.loc, operand->range.end};
    expr->operand = std::move(operand);
    return expr;
  }

  // Unary - + ~ (level 3) and Not (level 8, whose operand is a comparison).
  ExprPtr parseOperand() {
    // Parentheses, signs and Not all lead back here, so one guard counts them.
    DepthGuard guard(exprDepth_);
    if (tooDeep()) return nullptr;
    Token op = tok();
    switch (op.kind) {
      case Tok::KwNot: {
        advance();
        // Level 7 takes in a comparison but not And: `Not a = b` is Not (a = b), and `Not a And b`
        // is (Not a) And b.
        ExprPtr operand = parseBinary(7);
        return operand ? makeUnary(UnaryOp::Not, op, std::move(operand)) : nullptr;
      }
      case Tok::Minus:
        // Before a '^' the sign stays outside the power, so the two tokens are not joined there.
        if (ahead(1).kind == Tok::Int && ahead(1).decimalMin && ahead(2).kind != Tok::Caret) {
          return parseMostNegative();
        }
        [[fallthrough]];
      case Tok::Plus:
      case Tok::Tilde: {
        advance();
        // The operand includes a following power: `-2 ^ 2` is -(2 ^ 2), which is -4.
        ExprPtr operand = parseOperand();
        if (!operand) return nullptr;
        UnaryOp kind = op.kind == Tok::Minus  ? UnaryOp::Neg
                       : op.kind == Tok::Plus ? UnaryOp::Plus
                                              : UnaryOp::BitNot;
        return makeUnary(kind, op, std::move(operand));
      }
      default:
        return parsePower();
    }
  }

  // -2147483648: the one integer whose digits alone do not fit.
  ExprPtr parseMostNegative() {
    Token minus = tok();
    advance();
    auto lit = std::make_unique<IntLitExpr>();
    // The value is given here because 2147483648 itself is above the largest int32_t, 2147483647.
    lit->value = INT32_MIN;
    lit->range = {minus.loc, tok().end};
    advance();
    return lit;
  }

  ExprPtr parsePower() {
    ExprPtr lhs = parsePostfix();
    ChainDepth chain(exprDepth_);
    // Chains go left to right: `2 ^ 3 ^ 2` is (2 ^ 3) ^ 2 = 64.
    while (lhs && at(Tok::Caret)) {
      Token op = tok();
      if (!chain.step(*this)) return nullptr;
      advance();
      bool unary = at(Tok::Minus) || at(Tok::Plus) || at(Tok::Tilde) || at(Tok::KwNot);
      // parsePostfix takes no sign, so a signed exponent goes to parseOperand, which also takes
      // the powers after it: `2 ^ -3 ^ 2` is 2 ^ -(3 ^ 2).
      ExprPtr rhs = unary ? parseOperand() : parsePostfix();
      if (!rhs) return nullptr;
      lhs = makeBinary(BinaryOp::Pow, op.loc, std::move(lhs), std::move(rhs));
    }
    return lhs;
  }

  // A primary and its field accesses: e\target\x.
  ExprPtr parsePostfix() {
    ExprPtr expr = parsePrimary();
    ChainDepth chain(exprDepth_);
    // Each turn makes the chain so far the object of the next field: `a\b\c` is field c of (a\b).
    while (expr && at(Tok::Backslash)) {
      if (!chain.step(*this)) return nullptr;
      advance();
      if (!at(Tok::Name)) {
        expected("a field name after '\\'");
        return nullptr;
      }
      auto field = std::make_unique<FieldExpr>();
      field->field = nameOf(tok());
      // Must come before the move below, which empties `expr`.
      field->range = {expr->range.begin, tok().end};
      field->object = std::move(expr);
      advance();
      expr = std::move(field);
    }
    return expr;
  }

  template <class T>
  std::unique_ptr<T> literal(const Token& token) {
    auto expr = std::make_unique<T>();
    expr->range = {token.loc, token.end};
    advance();
    return expr;
  }

  ExprPtr intLiteral(const Token& token, int32_t value) {
    auto expr = literal<IntLitExpr>(token);
    expr->value = value;
    return expr;
  }

  ExprPtr parsePrimary() {
    const Token first = tok();
    switch (first.kind) {
      case Tok::Int:
        // Alone, without the minus that parseOperand joins to it, 2147483648 is out of range. A 0
        // takes its place without a panic, so the rest of the expression is still checked.
        if (first.decimalMin) {
          report(first.loc, "the integer " + std::string(first.text) +
                                " is too large (the largest is 2147483647)");
          return intLiteral(first, 0);
        }
        // Goes through 32 unsigned bits, so a value of 4294967295 becomes -1.
        return intLiteral(first, static_cast<int32_t>(static_cast<uint32_t>(first.intValue)));
      case Tok::KwTrue:
        return intLiteral(first, 1);
      case Tok::KwFalse:
        return intLiteral(first, 0);
      case Tok::Float: {
        auto expr = literal<FloatLitExpr>(first);
        expr->value = first.floatValue;
        return expr;
      }
      case Tok::KwPi: {
        auto expr = literal<FloatLitExpr>(first);
        expr->value = 3.14159274f;
        return expr;
      }
      case Tok::String: {
        auto expr = literal<StringLitExpr>(first);
        expr->value = std::string(first.value);
        return expr;
      }
      case Tok::KwNull:
        return literal<NullLitExpr>(first);
      case Tok::Name:
        return parseNameOrCall();
      case Tok::LParen:
        return parseParenthesised();
      case Tok::KwNew: {
        advance();
        auto expr = std::make_unique<NewExpr>();
        std::optional<Name> type = expectName("a type name after 'New'");
        if (!type) return nullptr;
        expr->typeName = *type;
        expr->range = {first.loc, prev().end};
        return expr;
      }
      case Tok::KwFirst:
      case Tok::KwLast: {
        advance();
        auto expr = std::make_unique<TypeListExpr>();
        expr->last = first.kind == Tok::KwLast;
        if (continuesExpression(tok().kind) || at(Tok::RParen) || at(Tok::KwThen) ||
            at(Tok::KwTo) || at(Tok::KwStep)) {
          // `If last > 0`: meant as a variable.
          syntaxError(first.loc, keywordAsNameMessage(first.value, "a variable"));
          return nullptr;
        }
        std::optional<Name> type = expectName("a type name after " + quoted(first.text));
        if (!type) return nullptr;
        expr->typeName = *type;
        expr->range = {first.loc, prev().end};
        return expr;
      }
      case Tok::KwAfter:
      case Tok::KwBefore: {
        // After and Before nest through parsePostfix without passing parseOperand, so they need a
        // guard of their own.
        DepthGuard guard(exprDepth_);
        if (tooDeep()) return nullptr;
        advance();
        auto expr = std::make_unique<NeighbourExpr>();
        expr->before = first.kind == Tok::KwBefore;
        // Takes the fields along: `After e\link` applies After to e\link, and does not read field
        // link of `After e`.
        expr->object = parsePostfix();
        if (!expr->object) return nullptr;
        expr->range = {first.loc, expr->object->range.end};
        return expr;
      }
      default:
        expected("an expression after " +
                 (pos_ > 0 ? quoted(prev().text) : std::string("the start")));
        return nullptr;
    }
  }

  ExprPtr parseParenthesised() {
    SourceLoc open = tok().loc;
    advance();
    ExprPtr inner = parseExpr();
    if (!inner) return nullptr;
    if (!accept(Tok::RParen)) {
      expectClose(open);
      return nullptr;
    }
    // No node for the parentheses: grouping shows in the tree's shape, and the range is that of
    // the inner expression.
    return inner;
  }

  void expectClose(SourceLoc open) { expected("')' to close the '(' at " + posText(open)); }

  // name(args), a built-in with one argument and no parentheses (Str score), or a name.
  ExprPtr parseNameOrCall() {
    Token first = tok();
    advance();
    // An array element looks the same as a call here and gets the same node.
    if (at(Tok::LParen)) {
      auto call = std::make_unique<CallExpr>();
      call->name = nameOf(first);
      if (!parseCallArguments(*call)) return nullptr;
      call->range = {first.loc, prev().end};
      return call;
    }
    std::string key = lowerKey(first.value);
    // A sign counts as the start of an argument: `Abs -x` is a call. Not is left out, so it is not
    // taken as the argument.
    if (isBuiltinWithoutParens(key) && canStartExpr() && !at(Tok::KwNot)) {
      auto call = std::make_unique<CallExpr>();
      call->name = nameOf(first);
      // One operand and no more: `Str a + b` is (Str a) + b.
      ExprPtr arg = parseOperand();
      if (!arg) return nullptr;
      call->args.push_back(std::move(arg));
      call->range = {first.loc, prev().end};
      return call;
    }
    return nameExpr(first);
  }

  // '(' [expr {',' expr}] ')' after a name.
  bool parseCallArguments(CallExpr& call) {
    // Tells `a(1)` from a call without parentheses; parseRead depends on it.
    call.parens = true;
    call.openParen = tok().loc;
    advance();
    if (accept(Tok::RParen)) return true;
    while (true) {
      ExprPtr arg = parseExpr();
      if (!arg) return false;
      call.args.push_back(std::move(arg));
      if (accept(Tok::RParen)) return true;
      if (accept(Tok::Comma)) continue;
      // At the statement's end the ')' is what is missing, and the message names its '('.
      // Elsewhere a ',' may have been forgotten just as well, so both are named.
      if (atLineEnd() || at(Tok::Colon)) {
        expectClose(call.openParen);
      } else {
        expected("',' or ')' after the argument");
      }
      return false;
    }
  }

  // expr {',' expr}: arguments without parentheses, Case values, Data items, bounds.
  void parseArgumentList(std::vector<ExprPtr>& out) {
    do {
      ExprPtr expr = parseExpr();
      // What was read so far stays in `out`; callers learn of the failure from panic_ or
      // failures_.
      if (!expr) return;
      out.push_back(std::move(expr));
    } while (accept(Tok::Comma));
  }

  SourceManager& sources_;
  FileId file_;
  Diagnostics& diags_;
  Context context_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
  struct OpenBlock {
    unsigned accepts;                 // the closers that end it
    std::vector<Diagnostic> pending;  // misplaced declarations inside it
  };
  // The file's own block is first and the innermost last, one entry for each parseBlock in
  // progress.
  std::vector<OpenBlock> open_;
  bool inFunction_ = false;
  int lineIfs_ = 0;   // one-line Ifs around the statement being parsed
  SourceLoc lastIf_;  // the latest If whose parse ended, and whether it was a one-line If
  bool lastIfOneLine_ = false;
  bool orphanElse_ = false;  // an Else without If was reported; its EndIf is expected
  // While set, syntaxError gives no further message. syncStatement ends it, as do the rules that
  // go on at a place they know.
  bool panic_ = false;
  // Set at the block nesting limit and not cleared; it concerns this file's parser alone.
  bool abandoned_ = false;
  // Only ever grows; a rule keeps its value from the start and compares.
  size_t failures_ = 0;
  // Levels open at this moment; DepthGuard and ChainDepth put it back, so it is 0 between
  // statements.
  int exprDepth_ = 0;
  int blockDepth_ = 0;
};

}  // namespace

// The tree is returned even after mistakes, without the statements that were dropped; the messages
// in `diags` tell of those. `takesNoArguments` is used by address, which is enough since the
// parser does not outlive this call.
Program parseProgram(SourceManager& sources, FileId main, Diagnostics& diags,
                     const TakesNoArguments& takesNoArguments) {
  Program program;
  program.mainFile = main;
  Context context;
  context.takesNoArguments = &takesNoArguments;
  Parser parser(sources, main, diags, context);
  program.statements = parser.parseFile();
  return program;
}

}  // namespace kxc
