// The parser's and lexer's messages: each mistake gives one message at its place, naming what
// was expected and what was found, and parsing goes on with the next statement.
#include <gtest/gtest.h>

#include "front_support.h"

namespace kxc::test {
namespace {

// A source and the complete text of its messages, in order and each with its line end; an empty
// string demands that the source parses without any.
struct MessageCase {
  const char* source;
  const char* messages;  // exactly what Diagnostics::format prints for file t.kx
};

// Must stay in the same namespace as MessageCase, where googletest looks it up; it makes the
// source itself the printed value of a parameter.
void PrintTo(const MessageCase& c, std::ostream* os) {
  printSource(c.source, os);
}

// One fixture serves several instantiations, whose first argument is the prefix of the test names
// and so must differ from one to the next.
class Messages : public testing::TestWithParam<MessageCase> {};

// The comparison covers the whole text, so an extra follow-up message, a changed order or a column
// off by one fails the case. The tree that parseText also builds is not looked at here. The file
// name in the expected texts is parseText's default path, t.kx.
TEST_P(Messages, AreExact) {
  EXPECT_EQ(parseText(GetParam().source).messages, GetParam().messages);
}

// Lexer mistakes as seen through the parser, which must not add a message of its own: z = @@@ + 1
// has no valid operand, yet only the bad character is reported. The limit on integers is also
// settled here. In -2147483648 ^ 1 the number belongs to the power and not to the minus, so it is
// too large, at column 6. In v = x%1011 the % is the tag of x, which leaves 1011 at column 7 as
// something unexpected after a complete assignment.
INSTANTIATE_TEST_SUITE_P(
    Lexer, Messages,
    testing::Values(
        MessageCase{
            "x = 99999999999",
            "t.kx:1:5: error: the integer 99999999999 is too large (the largest is 2147483647)\n"},
        MessageCase{
            "x = 2147483648",
            "t.kx:1:5: error: the integer 2147483648 is too large (the largest is 2147483647)\n"},
        MessageCase{
            "x = -2147483648 ^ 1",
            "t.kx:1:6: error: the integer 2147483648 is too large (the largest is 2147483647)\n"},
        MessageCase{"x = $1FFFFFFFF",
                    "t.kx:1:5: error: the hexadecimal number $1FFFFFFFF does not fit in 32 bits\n"},
        MessageCase{"x = %111111111111111111111111111111111",
                    "t.kx:1:5: error: the binary number %111111111111111111111111111111111 does "
                    "not fit in 32 bits\n"},
        MessageCase{"x = 1e99",
                    "t.kx:1:5: error: the number 1e99 is out of the range of a float\n"},
        MessageCase{"x = $ + 1", "t.kx:1:5: error: expected hexadecimal digits after '$'\n"},
        MessageCase{"x = %2", "t.kx:1:5: error: expected binary digits after '%'\n"},
        MessageCase{"s$ = \"abc\r\nx = 1",
                    "t.kx:1:6: error: this string is never closed: expected '\"' before the end of "
                    "the line\n"},
        MessageCase{"z = @@@ + 1\ny = 2 +",
                    "t.kx:1:5: error: unexpected character '@'\n"
                    "t.kx:2:8: error: expected an expression after '+', found end of line\n"},
        MessageCase{"w = 1 # 2", "t.kx:1:7: error: unexpected character '#'\n"},
        MessageCase{"w = \xe9", "t.kx:1:5: error: unexpected byte 0xE9\n"},
        MessageCase{
            "x = 1 .5",
            "t.kx:1:7: error: expected end of line or ':' after the assignment, found '.5'\n"},
        MessageCase{
            "v = x%1011",
            "t.kx:1:7: error: expected end of line or ':' after the assignment, found '1011'\n"},
        // A keyword takes no tag, but a number may follow it directly.
        MessageCase{"v = 7 Mod$F + 9 Mod%10 + 2 Mod.5", ""},
        MessageCase{"v = 1 + pi#",
                    "t.kx:1:9: error: 'pi' is a keyword and cannot name a variable; choose another "
                    "name, such as piValue#\n"}));

// When something is missing at the end of a line, the message stands directly after the last
// token, not at the line end: x = 1 + ; note gives column 8, right behind the + at 7, although a
// comment follows. When a wrong token is found instead, the message stands at that token, as in
// f(1 2), where the 2 is at column 9. An unclosed parenthesis also names its opener: in x = (1 + 2
// the message is at 11 and points back to 1:5.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Messages,
    testing::Values(
        MessageCase{"x = 1 +\ny = 2",
                    "t.kx:1:8: error: expected an expression after '+', found end of line\n"},
        MessageCase{"x = 1 + ; note\n",
                    "t.kx:1:8: error: expected an expression after '+', found end of line\n"},
        MessageCase{"x = * 2", "t.kx:1:5: error: expected an expression after '=', found '*'\n"},
        MessageCase{"x = (1 + 2",
                    "t.kx:1:11: error: expected ')' to close the '(' at 1:5, found end of line\n"},
        MessageCase{"x = f(1, 2",
                    "t.kx:1:11: error: expected ')' to close the '(' at 1:6, found end of line\n"},
        MessageCase{"x = f(1 2)",
                    "t.kx:1:9: error: expected ',' or ')' after the argument, found '2'\n"},
        MessageCase{"x = f(1,,2)",
                    "t.kx:1:9: error: expected an expression after ',', found ','\n"},
        MessageCase{"x = New",
                    "t.kx:1:8: error: expected a type name after 'New', found end of line\n"},
        MessageCase{"x = First 3",
                    "t.kx:1:11: error: expected a type name after 'First', found '3'\n"},
        MessageCase{"x = o\\",
                    "t.kx:1:7: error: expected a field name after '\\', found end of line\n"},
        MessageCase{"x = 2 ^",
                    "t.kx:1:8: error: expected an expression after '^', found end of line\n"},
        MessageCase{"x = Not",
                    "t.kx:1:8: error: expected an expression after 'Not', found end of line\n"},
        MessageCase{"x = \"a\" \"b\"",
                    "t.kx:1:9: error: expected end of line or ':' after the assignment, found the "
                    "string \"b\"\n"}));

// The cases pin down how much one mistake may cost. A damaged If header takes its EndIf with it,
// so that EndIf isn't reported as unmatched. An EndIf that closes an inner If, or that stands
// inside a later Function, doesn't belong to the damaged If. Two statements between Select and its
// first Case give one message, at the first of them, whereas two lines of strays among a Type's
// fields give one each. Next j under For i still closes the loop, so the wrong name is the sole
// complaint.
INSTANTIATE_TEST_SUITE_P(
    Statements, Messages,
    testing::Values(
        // A header gone wrong before its line's end: a block when an EndIf for it follows.
        MessageCase{
            "If x > 10, y = 1\nEndIf",
            "t.kx:1:10: error: expected 'Then' or end of line after the If condition, found ','\n"},
        MessageCase{
            "If x > 10,\n  If y\n    z = 1\n  End If\n  If y Then z = 2\nElse\n  z = 3\nEndIf",
            "t.kx:1:10: error: expected 'Then' or end of line after the If condition, found ','\n"},
        MessageCase{
            "If x > 10, y = 1\nz = 2\nFunction f()\nEndIf\nEnd Function",
            "t.kx:1:10: error: expected 'Then' or end of line after the If condition, found ','\n"
            "t.kx:4:1: error: 'EndIf' without 'If'\n"},
        MessageCase{
            "If x > 10, y = 1\nIf z\nEndIf",
            "t.kx:1:10: error: expected 'Then' or end of line after the If condition, found ','\n"},
        MessageCase{"If a\nElseIf b, c\nEndIf",
                    "t.kx:2:9: error: expected 'Then' or end of line after the ElseIf condition, "
                    "found ','\n"},
        MessageCase{"If x =\n  y = 1\nEndIf",
                    "t.kx:1:7: error: expected an expression after '=', found end of line\n"},
        MessageCase{"If KeyDown(1 Then End",
                    "t.kx:1:14: error: expected ',' or ')' after the argument, found 'Then'\n"},
        MessageCase{"x * 2", "t.kx:1:3: error: expected '=' or the arguments of 'x', found '*'\n"},
        MessageCase{") = 3", "t.kx:1:1: error: expected a statement, found ')'\n"},
        MessageCase{"Then x", "t.kx:1:1: error: expected a statement, found 'Then'\n"},
        MessageCase{
            "x = 1 )",
            "t.kx:1:7: error: expected end of line or ':' after the assignment, found ')'\n"},
        MessageCase{"Cls )",
                    "t.kx:1:5: error: expected '=' or the arguments of 'Cls', found ')'\n"},
        MessageCase{"o\\f",
                    "t.kx:1:4: error: expected '=' after the field 'f', found end of line\n"},
        MessageCase{"Local = 3", "t.kx:1:7: error: expected a name after 'Local', found '='\n"},
        MessageCase{"Global a,",
                    "t.kx:1:10: error: expected a name after ',', found end of line\n"},
        MessageCase{
            "Const A",
            "t.kx:1:8: error: expected '=' and a value for the constant 'A', found end of line\n"},
        MessageCase{"For = 1 To 2: Next",
                    "t.kx:1:5: error: expected a variable name after 'For', found '='\n"},
        MessageCase{"For i 1 To 2: Next",
                    "t.kx:1:7: error: expected '=' after the For variable 'i', found '1'\n"},
        MessageCase{
            "For i = 1, 2: Next",
            "t.kx:1:10: error: expected 'To' after the first value of the For loop, found ','\n"},
        MessageCase{"For i = 1 To 2 Step\nNext",
                    "t.kx:1:20: error: expected an expression after 'Step', found end of line\n"},
        MessageCase{"For i = 1 To 5\nNext j",
                    "t.kx:2:6: error: 'Next j' does not match the 'For i' at 1:1\n"},
        MessageCase{"For e.E = Each\nNext",
                    "t.kx:1:15: error: expected a type name after 'Each', found end of line\n"},
        MessageCase{"While\nWend",
                    "t.kx:1:6: error: expected an expression after 'While', found end of line\n"},
        MessageCase{
            "While x )\nWend",
            "t.kx:1:9: error: expected end of line or ':' after the While condition, found ')'\n"},
        MessageCase{"Repeat\nUntil",
                    "t.kx:2:6: error: expected an expression after 'Until', found end of line\n"},
        MessageCase{"Select x\n  y = 1\n  z = 2\nCase 1\nEnd Select",
                    "t.kx:2:3: error: expected 'Case', 'Default' or 'End Select' after the "
                    "'Select' at 1:1, found 'y'\n"},
        MessageCase{"Select x\nCase\nEnd Select",
                    "t.kx:2:5: error: expected an expression after 'Case', found end of line\n"},
        MessageCase{"Select x\nDefault\nDefault\nEnd Select",
                    "t.kx:3:1: error: the 'Select' at 1:1 already has a 'Default' at 2:1\n"},
        MessageCase{"Goto",
                    "t.kx:1:5: error: expected a label name after 'Goto', found end of line\n"},
        MessageCase{"Gosub 3", "t.kx:1:7: error: expected a label name after 'Gosub', found '3'\n"},
        MessageCase{
            "Restore 5",
            "t.kx:1:9: error: expected a label name or end of line after 'Restore', found '5'\n"},
        MessageCase{"Data",
                    "t.kx:1:5: error: expected an expression after 'Data', found end of line\n"},
        MessageCase{"Read 1",
                    "t.kx:1:6: error: expected a variable, array element or field to read into "
                    "after 'Read', found '1'\n"},
        MessageCase{"Read a,",
                    "t.kx:1:8: error: expected a variable, array element or field to read into "
                    "after ',', found end of line\n"},
        MessageCase{"Dim a",
                    "t.kx:1:6: error: expected '(' and the bounds after the array 'a', found end "
                    "of line\n"},
        MessageCase{"Dim a(1",
                    "t.kx:1:8: error: expected ')' to close the '(' at 1:6, found end of line\n"},
        MessageCase{"Dim 5", "t.kx:1:5: error: expected an array name after 'Dim', found '5'\n"},
        MessageCase{"Delete Each",
                    "t.kx:1:12: error: expected a type name after 'Each', found end of line\n"},
        MessageCase{"Insert a b",
                    "t.kx:1:10: error: expected 'Before' or 'After' after the object to insert, "
                    "found 'b'\n"},
        MessageCase{
            "Include",
            "t.kx:1:8: error: expected a file name in quotes after 'Include', found end of line\n"},
        MessageCase{"Return )",
                    "t.kx:1:8: error: expected an expression after 'Return', found ')'\n"},
        MessageCase{
            "Exit 1",
            "t.kx:1:6: error: expected end of line or ':' after the statement, found '1'\n"},
        MessageCase{"Field x", "t.kx:1:1: error: 'Field' is only allowed inside a 'Type'\n"},
        MessageCase{
            "Function\nEnd Function",
            "t.kx:1:9: error: expected the function's name after 'Function', found end of line\n"},
        MessageCase{"Function f(a b)\nEnd Function",
                    "t.kx:1:14: error: expected ',' or ')' in the parameters of 'f', found 'b'\n"},
        MessageCase{"Function f(a, 3)\nEnd Function",
                    "t.kx:1:15: error: expected a parameter name after ',', found '3'\n"},
        MessageCase{"Function f a\nEnd Function",
                    "t.kx:1:12: error: expected '(' and the parameters after 'f', found 'a'\n"},
        MessageCase{"Type\nEnd Type",
                    "t.kx:1:5: error: expected the type's name after 'Type', found end of line\n"},
        MessageCase{"Type T\n  Field\nEnd Type",
                    "t.kx:2:8: error: expected a field name after 'Field', found end of line\n"},
        MessageCase{"Type T\n  Field a\n  b = 1\n",
                    "t.kx:3:3: error: expected 'Field' or 'End Type' in the Type 'T', found 'b'\n"},
        // Statements among the fields are passed over when the End Type follows; without
        // one, the Type ends at the statement.
        MessageCase{"Type T\n  Field a\n  b = 1\n  c = 2 : Field d )\nEnd Type\nx.T = New T",
                    "t.kx:3:3: error: expected 'Field' or 'End Type' in the Type 'T', found 'b'\n"
                    "t.kx:4:3: error: expected 'Field' or 'End Type' in the Type 'T', found 'c'\n"
                    "t.kx:4:19: error: expected end of line or ':' after the fields, found ')'\n"},
        MessageCase{
            "Type T\n  Field a\n  If a Then b = 1\nType U\nEnd Type",
            "t.kx:3:3: error: expected 'Field' or 'End Type' in the Type 'T', found 'If'\n"}));

// What may not follow each kind of statement on its line.
INSTANTIATE_TEST_SUITE_P(
    StatementEnds, Messages,
    testing::Values(
        MessageCase{"Repeat )\nForever",
                    "t.kx:1:8: error: expected end of line or ':' after 'Repeat', found ')'\n"},
        MessageCase{
            "Repeat: Until x )",
            "t.kx:1:17: error: expected end of line or ':' after the Until condition, found ')'\n"},
        MessageCase{"For i = 1 To 2 )\nNext",
                    "t.kx:1:16: error: expected end of line or ':' after the For loop's header, "
                    "found ')'\n"},
        MessageCase{"For e = Each T )\nNext",
                    "t.kx:1:16: error: expected end of line or ':' after the For loop's header, "
                    "found ')'\n"},
        MessageCase{
            "Select x )\nEnd Select",
            "t.kx:1:10: error: expected end of line or ':' after the Select value, found ')'\n"},
        MessageCase{
            "Select x: Case 1 )\nEnd Select",
            "t.kx:1:18: error: expected end of line or ':' after the Case values, found ')'\n"},
        MessageCase{"Select x: Default )\nEnd Select",
                    "t.kx:1:19: error: expected end of line or ':' after 'Default', found ')'\n"},
        MessageCase{
            "Return 1 )",
            "t.kx:1:10: error: expected end of line or ':' after the Return value, found ')'\n"},
        MessageCase{
            "Data 1 )",
            "t.kx:1:8: error: expected end of line or ':' after the Data items, found ')'\n"},
        MessageCase{"Type T: Field a )\nEnd Type",
                    "t.kx:1:17: error: expected end of line or ':' after the fields, found ')'\n"},
        MessageCase{
            "Type T )\nEnd Type",
            "t.kx:1:8: error: expected end of line or ':' after the type's name, found ')'\n"},
        MessageCase{"Function f() )\nEnd Function",
                    "t.kx:1:14: error: expected end of line or ':' after the function's "
                    "parameters, found ')'\n"},
        MessageCase{
            "While a\nWend )",
            "t.kx:2:6: error: expected end of line or ':' after the statement, found ')'\n"},
        MessageCase{"x = Last",
                    "t.kx:1:9: error: expected a type name after 'Last', found end of line\n"}));

// Block structure: an unmatched closer is reported once and skipped; an unclosed block once,
// at its opener, naming what ended it.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Messages,
    testing::Values(
        MessageCase{"Wend", "t.kx:1:1: error: 'Wend' without 'While'\n"},
        MessageCase{"Next i\nUntil x > 1\nForever",
                    "t.kx:1:1: error: 'Next' without 'For'\n"
                    "t.kx:2:1: error: 'Until' without 'Repeat'\n"
                    "t.kx:3:1: error: 'Forever' without 'Repeat'\n"},
        MessageCase{"EndIf\nEnd If\nElse\nElseIf x",
                    "t.kx:1:1: error: 'EndIf' without 'If'\n"
                    "t.kx:2:1: error: 'End If' without 'If'\n"
                    "t.kx:3:1: error: 'Else' without 'If'\n"
                    "t.kx:4:1: error: 'ElseIf' without 'If'\n"},
        MessageCase{"Case 1\nDefault\nEnd Select",
                    "t.kx:1:1: error: 'Case' without 'Select'\n"
                    "t.kx:2:1: error: 'Default' without 'Select'\n"
                    "t.kx:3:1: error: 'End Select' without 'Select'\n"},
        MessageCase{"End Function\nend type",
                    "t.kx:1:1: error: 'End Function' without 'Function'\n"
                    "t.kx:2:1: error: 'end type' without 'Type'\n"},
        MessageCase{"x = 1\n\nWhile a\n  b = 1\n",
                    "t.kx:3:1: error: 'While' at 3:1 is never closed: expected 'Wend' before the "
                    "end of the file\n"},
        MessageCase{"If a\n  b = 1",
                    "t.kx:1:1: error: 'If' at 1:1 is never closed: expected 'EndIf' before the end "
                    "of the file\n"},
        MessageCase{"If a\nElse\n  b = 1",
                    "t.kx:1:1: error: 'If' at 1:1 is never closed: expected 'EndIf' before the end "
                    "of the file\n"},
        MessageCase{"Repeat\n  b = 1",
                    "t.kx:1:1: error: 'Repeat' at 1:1 is never closed: expected 'Until' or "
                    "'Forever' before the end of the file\n"},
        MessageCase{"For i = 1 To 2",
                    "t.kx:1:1: error: 'For' at 1:1 is never closed: expected 'Next' before the end "
                    "of the file\n"},
        MessageCase{"Select x\nCase 1",
                    "t.kx:1:1: error: 'Select' at 1:1 is never closed: expected 'End Select' "
                    "before the end of the file\n"},
        MessageCase{"Select x",
                    "t.kx:1:1: error: 'Select' at 1:1 is never closed: expected 'End Select' "
                    "before the end of the file\n"},
        MessageCase{"Type T\n  Field a",
                    "t.kx:1:1: error: 'Type' at 1:1 is never closed: expected 'End Type' before "
                    "the end of the file\n"},
        MessageCase{"Function f()\n  x = 1",
                    "t.kx:1:1: error: 'Function' at 1:1 is never closed: expected 'End Function' "
                    "before the end of the file\n"},
        MessageCase{"Function f()\n  While x\n    If a\n      y = 1\nEnd Function",
                    "t.kx:2:3: error: 'While' at 2:3 is never closed: expected 'Wend' before 'End "
                    "Function' at 5:1\n"
                    "t.kx:3:5: error: 'If' at 3:5 is never closed: expected 'EndIf' before 'End "
                    "Function' at 5:1\n"},
        MessageCase{"Function f()\n  x = 1\nFunction g()\nEnd Function",
                    "t.kx:1:1: error: 'Function' at 1:1 is never closed: expected 'End Function' "
                    "before 'Function' at 3:1\n"},
        MessageCase{"Type T\n  Field a\nFunction g()\nEnd Function",
                    "t.kx:1:1: error: 'Type' at 1:1 is never closed: expected 'End Type' before "
                    "'Function' at 3:1\n"},
        MessageCase{"If a\n  While b\nEndIf\nWend",
                    "t.kx:2:3: error: 'While' at 2:3 is never closed: expected 'Wend' before "
                    "'EndIf' at 3:1\n"
                    "t.kx:4:1: error: 'Wend' without 'While'\n"},
        MessageCase{"If a\nElse\nElse\nElseIf b\nEndIf",
                    "t.kx:3:1: error: the 'If' at 1:1 already has an 'Else' at 2:1\n"
                    "t.kx:4:1: error: 'ElseIf' after the 'Else' of the 'If' at 1:1\n"},
        MessageCase{"If a Then b Else c Else d",
                    "t.kx:1:20: error: the 'If' at 1:1 already has an 'Else' at 1:13\n"},
        MessageCase{"If debug\n  Function dbg()\n  End Function\nEndIf",
                    "t.kx:2:3: error: 'Function' is only allowed at the top level\n"},
        MessageCase{"While a\n  Type Q\n  End Type\nWend",
                    "t.kx:2:3: error: 'Type' is only allowed at the top level\n"},
        MessageCase{"If a Then Function f()\nEnd Function",
                    "t.kx:1:11: error: 'Function' is only allowed at the top level\n"},
        // A closer of an If after a one-line If says why that If opened no block.
        MessageCase{"If a Then b = 1\n  c = 2\nElse\n  d = 3\nEndIf\n",
                    "t.kx:3:1: error: 'Else' without 'If'\n"
                    "t.kx:1:1: note: the 'If' at 1:1 has statements after its condition, so it "
                    "ends with its line\n"},
        MessageCase{"If a Then b\nIf c\nEndIf\nEndIf", "t.kx:4:1: error: 'EndIf' without 'If'\n"},
        // A declaration inside a block that is never closed is explained by that block alone.
        MessageCase{"While a\nFunction f()\nEnd Function",
                    "t.kx:1:1: error: 'While' at 1:1 is never closed: expected 'Wend' before the "
                    "end of the file\n"}));

// After a mistake the parser goes on: the statements around it are in the tree.
TEST(ParserRecovery, KeepsTheStatementsAroundAMistake) {
  // Four kinds of damage in one text: an expression cut off by the line end inside an open
  // parenthesis, a missing value between two good statements on one line, a block with a broken
  // header, and that block's body and closer, which must not cause messages of their own.
  Parsed parsed = parseText("a = 1\nb = (2 +\nc = 3: d = ) : e = 4\nWhile x )\n  f = 5\nWend\n");
  // b and d are dropped, but c and e, on the same line as d, survive, so recovery resumes at the
  // next colon and not just at the next line. The While is missing together with its body, f = 5.
  EXPECT_EQ(parsed.tree, "(assign a 1)\n(assign c 3)\n(assign e 4)\n");
  EXPECT_EQ(parsed.messages,
            "t.kx:2:9: error: expected an expression after '+', found end of line\n"
            "t.kx:3:12: error: expected an expression after '=', found ')'\n"
            "t.kx:4:9: error: expected end of line or ':' after the While condition, found ')'\n");
}

TEST(ParserRecovery, AFunctionKeepsItsBodyAroundAMistake) {
  // Here the header is sound and the mistake lies in the body, the reverse of the While in the
  // test above, so the block itself must survive.
  Parsed parsed = parseText("Function f(a)\n  x = )\n  Return a\nEnd Function\ny = f(1)\n");
  // The function loses just the statement x = ) and keeps the Return after it. The call on the
  // last line shows that End Function was still matched and that parsing went on at the top level.
  EXPECT_EQ(parsed.tree, "(function f (a) {(return a)})\n(assign y (call f 1))\n");
  EXPECT_EQ(parsed.messages, "t.kx:2:7: error: expected an expression after '=', found ')'\n");
}

// Nesting past the limit must end in a message and not in a recursion as deep as the input asks
// for. The 4000 parentheses beyond the limit and the 5000 closers must add nothing to that
// message.
TEST(ParserLimits, DeepExpressionIsOneMessage) {
  std::string text = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\ny = 2\n";
  Parsed parsed = parseText(text);
  // The text before the parentheses takes four columns, so the nth one stands at column 4 + n. The
  // first 1000 are within the limit, and the 1001st, at 1005, is the one reported.
  EXPECT_EQ(parsed.messages,
            "t.kx:1:1005: error: the expression is nested too deeply (more than 1000 levels)\n");
  // The assignment to x is dropped as a whole, not cut down to its outer levels, and the next line
  // parses as usual.
  EXPECT_EQ(parsed.tree, "(assign y 2)\n");
}

// Each minus counts as a level although there are no parentheses. The chain is twenty times as
// long as the row of parentheses above, so a parser that descended once per sign without counting
// would go 100000 calls deep.
TEST(ParserLimits, DeepUnaryChainIsOneMessage) {
  Parsed parsed = parseText("x = " + std::string(100000, '-') + "1\n");
  // Same column as for the parentheses: four characters come first, and the 1001st minus stands at
  // 4 + 1001 = 1005.
  EXPECT_EQ(parsed.messages,
            "t.kx:1:1005: error: the expression is nested too deeply (more than 1000 levels)\n");
}

// A long chain of operators nests the tree as deeply as parentheses do.
TEST(ParserLimits, LongOperatorChainsAreOneMessage) {
  // Pairs a chain with the full message expected for it, since the column depends on the kind of
  // chain.
  struct Case {
    std::string text;
    std::string message;
  };
  // The three chains cover three ways of building a deeper tree: a binary operator, the power
  // operator and field access. Each starts with five characters, the fifth being the first
  // operand, so what the loop appends begins at column 6.
  std::string chainPlus = "x = 1";
  std::string chainPow = "x = 2";
  std::string chainField = "x = o";
  // Every round adds two characters to each chain, so the kth operator stands at column 4 + 2k and
  // its operand at 5 + 2k. The chains end up 400005 characters long, with 200 times as many
  // operators as the limit allows levels.
  for (int i = 0; i < 200000; ++i) {
    chainPlus += "+1";
    chainPow += "^2";
    // In the source of the test program this is a backslash followed by the letter f, the access
    // to a field named f.
    chainField += "\\f";
  }
  // The part that the three messages share, including the line end that the formatted text closes
  // with.
  const std::string limit = "the expression is nested too deeply (more than 1000 levels)\n";
  // The limit is reached at the 1000th operator in all three, but the place differs. For + the
  // message stands at the operand after it, column 5 + 2 * 1000 = 2005; for ^ and the field access
  // it stands at the operator itself, column 4 + 2 * 1000 = 2004. A change to where the parser
  // counts its levels shifts these columns.
  for (const Case& c : {Case{chainPlus, "t.kx:1:2005: error: " + limit},
                        Case{chainPow, "t.kx:1:2004: error: " + limit},
                        Case{chainField, "t.kx:1:2004: error: " + limit}}) {
    // The line added after the chain is there to show that the parser finds the end of the long
    // line and goes on behind it.
    Parsed parsed = parseText(c.text + "\ny = 1\n");
    // Twelve characters are enough to tell the chains apart when a check fails, as in x =
    // 1+1+1+1+, where the whole text would flood the output.
    EXPECT_EQ(parsed.messages, c.message) << c.text.substr(0, 12);
    // The statement that holds the chain leaves nothing in the tree, not even the part that was
    // within the limit.
    EXPECT_EQ(parsed.tree, "(assign y 1)\n");
  }
}

// Blocks have a limit of their own, 500 levels, separate from the 1000 levels of an expression.
TEST(ParserLimits, DeepBlocksAreOneMessage) {
  std::string text;
  // With one opener to a line, the line number equals the nesting depth, so the message's line
  // tells which level was refused.
  for (int i = 0; i < 3000; ++i) text += "While a\n";
  // There is a closer for each opener, including those beyond the limit. The text is balanced, so
  // the depth is the one mistake in it.
  for (int i = 0; i < 3000; ++i) text += "Wend\n";
  Parsed parsed = parseText(text);
  EXPECT_EQ(parsed.messages,
            "t.kx:501:1: error: the blocks are nested too deeply (more than 500 levels)\n");
}

// The counterpart of the tests above: it fails if a limit is lowered, or if a level starts to be
// counted twice.
TEST(ParserLimits, NestingJustUnderTheLimitsParses) {
  // 990 parentheses stay ten below the expression limit, which leaves room for levels that the
  // parser may count besides the parentheses themselves.
  std::string text = "x = " + std::string(990, '(') + "1" + std::string(990, ')') + "\n";
  // 499 is one below the block limit. The blocks have no statements in them, so nothing but their
  // depth is put to the test, and the assignment before them stands outside them all.
  for (int i = 0; i < 499; ++i) text += "If a\n";
  for (int i = 0; i < 499; ++i) text += "EndIf\n";
  // An empty text means that neither the expression nor the blocks drew a message of any kind.
  EXPECT_EQ(parseText(text).messages, "");
}

}  // namespace
}  // namespace kxc::test
