// The lexer: the tokens of each form the language writes, their exact positions, and what it
// makes of bytes that are no token at all.
#include "compiler/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "front_support.h"

namespace kxc {
namespace {

// One token as `KIND` or `KIND:value`: names show their tag, numbers their value.
std::string render(const Token& t) {
  switch (t.kind) {
    case Tok::EndOfFile:
      return "eof";
    case Tok::Newline:
      return "nl";
    case Tok::Int:
      return "int:" + std::to_string(t.intValue);
    case Tok::Float:
      // std::to_string gives six fixed decimals, so 1.5e-3 is listed as 0.001500, and a value as
      // small as 1e-60 can't be told from zero in the listing.
      return "float:" + std::to_string(t.floatValue);
    case Tok::String:
      return "str:" + std::string(t.value);
    case Tok::Label:
      return "label:" + std::string(t.value);
    case Tok::Error:
      // An error token shows its source bytes unchanged, which lets the cases see how many bad
      // bytes went into one token: @@ is a single error:@@, while @ @ is two.
      return "error:" + std::string(t.text);
    case Tok::Name: {
      std::string out = "name:" + std::string(t.value);
      // Indexed by the numeric value of tag.kind, so the entries must stand in the order of that
      // enum: no tag, %, #, $, then a type name. A new kind without an entry here would read past
      // the array.
      const char* tags[] = {"", "%", "#", "$", "."};
      out += tags[static_cast<int>(t.tag.kind)];
      // Completes the "." entry: p.Player becomes name:p. followed by Player. The expected lists
      // show nothing added after the other tags, as in name:x%.
      out += t.tag.typeName;
      return out;
    }
    default:
      // Keywords print in their one fixed spelling, whatever case the source used: wEnD, WEND and
      // wend all become Wend.
      if (isKeyword(t.kind)) return std::string(keywordSpelling(t.kind));
      // Operators and punctuation print as they were written, so =< stays distinct from <= in the
      // expected lists.
      return std::string(t.text);
  }
}

// Keeps the SourceManager together with the tokens lexed from it, so the text they came from lives
// as long as the list does.
struct Lexed {
  std::string tokens;
  std::string messages;
  std::vector<Token> list;
  SourceManager sources;
};

// The result lives on the heap and is handed over by pointer, so the SourceManager that lexFile
// was given stays at the same address while a test uses the tokens.
std::unique_ptr<Lexed> lex(const std::string& text) {
  auto out = std::make_unique<Lexed>();
  Diagnostics diags;
  FileId id = out->sources.addFile("t.kx", text);
  out->list = lexFile(out->sources, id, diags);
  for (const Token& t : out->list) {
    if (!out->tokens.empty()) out->tokens += ' ';
    out->tokens += render(t);
  }
  // The messages are turned into text here because diags ends with this function; the line and
  // column come from the sources held in the result.
  out->messages = diags.format(out->sources);
  return out;
}

struct LexCase {
  const char* source;
  const char* tokens;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of LexCase.
// Without it the parameter would be printed as the raw bytes of two pointers, which say nothing
// about the case.
void PrintTo(const LexCase& c, std::ostream* os) {
  test::printSource(c.source, os);
}

class LexerTokens : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, AreTheFormsWritten) {
  auto lexed = lex(GetParam().source);
  // A token list can look right although a message was given, so these cases also demand that
  // there is none.
  EXPECT_EQ(lexed->messages, "");
  EXPECT_EQ(lexed->tokens, GetParam().tokens);
}

// What stands before a $ or % decides its meaning. Directly after a name it is a tag, so a$FF is
// a$ and the name FF; elsewhere it starts a number, and since a keyword takes no tag, Mod%11 is
// Mod and 3. An exponent needs digits: 1e followed by a space is the integer 1 and the name e.
INSTANTIATE_TEST_SUITE_P(
    Forms, LexerTokens,
    testing::Values(
        LexCase{"wEnD WEND wend", "Wend Wend Wend eof"},
        LexCase{"EndIf End If ElseIf Else If", "EndIf End If ElseIf Else If eof"},
        LexCase{"x% y# z$ p.Player q", "name:x% name:y# name:z$ name:p.Player name:q eof"},
        LexCase{"Str$(a) Left$ Int", "name:Str$ ( name:a ) name:Left$ name:Int eof"},
        LexCase{"x = $FF + $ff00ff", "name:x = int:255 + int:16711935 eof"},
        LexCase{"a$FF", "name:a$ name:FF eof"}, LexCase{"b = %1011", "name:b = int:11 eof"},
        LexCase{"x%1011", "name:x% int:1011 eof"},
        LexCase{"a Mod%11 Or$F", "name:a Mod int:3 Or int:15 eof"},
        LexCase{"$FFFFFFFF 2147483647", "int:4294967295 int:2147483647 eof"},
        LexCase{
            ".5 3. 1.5e-3 2E+2 7e1",
            "float:0.500000 float:3.000000 float:0.001500 float:200.000000 float:70.000000 eof"},
        LexCase{"1e x1", "int:1 name:e name:x1 eof"}, LexCase{"3.e1", "float:30.000000 eof"},
        LexCase{"\"a;b:c\" \"\"", "str:a;b:c str: eof"},
        LexCase{"\"caf\xe9\" ; \xe9t\xe9 \x80\xff\nx", "str:caf\xe9 nl name:x eof"},
        LexCase{"= < > <= >= <> =< => ><", "= < > <= >= <> =< => >< eof"},
        LexCase{"( ) , : \\ + - * / ^ ~", "( ) , : \\ + - * / ^ ~ eof"},
        LexCase{"x=1:y=2", "name:x = int:1 : name:y = int:2 eof"},
        LexCase{"a\r\nb\r\n", "name:a nl name:b nl eof"},
        LexCase{".top\n  .Sub x", "label:top nl label:Sub name:x eof"},
        LexCase{"_a1 __ a_b", "name:_a1 name:__ name:a_b eof"},
        LexCase{"True False Null Pi", "True False Null Pi eof"},
        LexCase{"; only a comment", "eof"}));

TEST(Lexer, PositionsAreLineAndByteColumn) {
  auto lexed = lex("If x#\r\n\tx = \"\xe9\" + 1 ; c\n");
  const auto& t = lexed->list;
  // Stops the test here if the count is off, since the lines below index the list up to 9.
  ASSERT_EQ(t.size(), 10u);
  auto at = [&](size_t i) {
    return std::to_string(t[i].loc.line) + ":" + std::to_string(t[i].loc.col);
  };
  EXPECT_EQ(at(0), "1:1");  // If
  EXPECT_EQ(at(1), "1:4");  // x#
  // The end column is one past the last byte: x# covers columns 4 and 5. The tag has its own
  // place, the column of the #.
  EXPECT_EQ(t[1].end.col, 6u);
  EXPECT_EQ(t[1].tag.loc.col, 5u);
  EXPECT_EQ(at(2), "1:6");  // the line end, where its CR stands
  EXPECT_EQ(at(3), "2:2");  // x after a tab
  EXPECT_EQ(at(5), "2:6");  // the string
  // The quotes belong to the token: they stand at 6 and 8 with one byte between them, so the end
  // is 9.
  EXPECT_EQ(t[5].end.col, 9u);
  EXPECT_EQ(at(6), "2:10");  // + after a one-byte character
  EXPECT_EQ(at(8), "2:17");  // the line end after the comment
  EXPECT_EQ(at(9), "3:1");   // end of file
  EXPECT_TRUE(t[0].lineStart);
  EXPECT_FALSE(t[1].lineStart);
  // The tab before x doesn't matter: the first token after a line end counts as starting its line.
  EXPECT_TRUE(t[3].lineStart);
}

// The lexer accepts 2147483648 without a message and sets decimalMin, because the number is valid
// as the operand of a minus. The parser's cases show the complaint for x = 2147483648, where no
// minus applies.
TEST(Lexer, MostNegativeIntegerIsMarkedForItsMinus) {
  auto lexed = lex("-2147483648");
  ASSERT_EQ(lexed->list.size(), 3u);
  EXPECT_EQ(lexed->messages, "");
  EXPECT_TRUE(lexed->list[1].decimalMin);
  EXPECT_EQ(lexed->list[1].intValue, 2147483648);
}

struct BadCase {
  const char* source;
  const char* tokens;
  const char* messages;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  test::printSource(c.source, os);
}

class LexerMistakes : public testing::TestWithParam<BadCase> {};

TEST_P(LexerMistakes, AreOneMessageAndATokenToGoOnWith) {
  auto lexed = lex(GetParam().source);
  EXPECT_EQ(lexed->tokens, GetParam().tokens);
  EXPECT_EQ(lexed->messages, GetParam().messages);
}

// A mistake still leaves a token of the intended kind: a number that doesn't fit becomes 0, and an
// unclosed string keeps abc. Bad bytes that touch share one token, yet @.y@ gives two messages,
// for the @ and for the misplaced label. $G1 is taken whole as a bad number, so the + after it is
// lexed normally. 1e39 is above the float range and reported, while 1e-60 becomes zero silently.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, LexerMistakes,
    testing::Values(
        BadCase{"a @@ b", "name:a error:@@ name:b eof",
                "t.kx:1:3: error: unexpected character '@'\n"},
        BadCase{"a @ @", "name:a error:@ error:@ eof",
                "t.kx:1:3: error: unexpected character '@'\nt.kx:1:5: error: unexpected character "
                "'@'\n"},
        BadCase{"\x01\xe9", "error:\x01\xe9 eof", "t.kx:1:1: error: unexpected byte 0x01\n"},
        BadCase{"x .y", "name:x error:.y eof",
                "t.kx:1:3: error: the label .y must stand at the start of a line\n"},
        BadCase{"x . y", "name:x error:. name:y eof",
                "t.kx:1:3: error: unexpected character '.'\n"},
        BadCase{"x @.y@", "name:x error:@.y@ eof",
                "t.kx:1:3: error: unexpected character '@'\n"
                "t.kx:1:4: error: the label .y must stand at the start of a line\n"},
        BadCase{"x .y @", "name:x error:.y error:@ eof",
                "t.kx:1:3: error: the label .y must stand at the start of a line\n"
                "t.kx:1:6: error: unexpected character '@'\n"},
        BadCase{"\"abc\r\nx", "str:abc nl name:x eof",
                "t.kx:1:1: error: this string is never closed: expected '\"' before the end of the "
                "line\n"},
        BadCase{
            "4294967296", "int:0 eof",
            "t.kx:1:1: error: the integer 4294967296 is too large (the largest is 2147483647)\n"},
        BadCase{"$100000000", "int:0 eof",
                "t.kx:1:1: error: the hexadecimal number $100000000 does not fit in 32 bits\n"},
        BadCase{"$G1 + 1", "int:0 + int:1 eof",
                "t.kx:1:1: error: expected hexadecimal digits after '$'\n"},
        BadCase{"%", "int:0 eof", "t.kx:1:1: error: expected binary digits after '%'\n"},
        BadCase{"1e39", "float:0.000000 eof",
                "t.kx:1:1: error: the number 1e39 is out of the range of a float\n"},
        BadCase{"1e-60 0.0000e-999", "float:0.000000 float:0.000000 eof", ""}));

}  // namespace
}  // namespace kxc
