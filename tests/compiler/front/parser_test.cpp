// The parser on valid text: each construct and precedence level of the language, in every
// spelling programs use, against the tree it must give; none of them may give a message.
#include <gtest/gtest.h>

#include "front_support.h"

namespace kxc::test {
namespace {

// Tables of source text and expected tree drive two parameterized tests: one wraps each text as
// the value of an assignment, the other parses it as a whole program. Both go through parseText
// and compare its messages, which must be empty, before the dumped tree, so a case passes only
// when the parser accepts the text silently and groups it as written. The plain tests at the end
// check what those dumps leave out, such as line and column positions, lower-case name keys and
// type tags. They mostly call parseProgram directly and walk the nodes.
struct TreeCase {
  // This is a C++ literal, so a doubled backslash stands for the one that selects a field:
  // "e\\nxt" is the field nxt of e, with no line break in it.
  const char* source;
  const char* tree;  // dumpProgram of the parse, one line per top-level statement
};

// GoogleTest finds this overload through the namespace of TreeCase and uses it to show a parameter
// in failure output. Without it the struct would be printed as raw bytes, here two pointers, which
// say nothing about the failing case.
void PrintTo(const TreeCase& c, std::ostream* os) {
  printSource(c.source, os);
}

// The fixture is empty but has to be separate from StatementTree, because a suite instantiated for
// a fixture runs through every TEST_P of that fixture, and expression cases are not whole
// statements.
class ExpressionTree : public testing::TestWithParam<TreeCase> {};

// Each expression is parsed as the value of `v = ...`.
TEST_P(ExpressionTree, ParsesToTree) {
  // The case "42" is parsed as "v = 42" followed by a line end, and its expected tree "42" grows
  // into "(assign v 42)" in the same way.
  Parsed parsed = parseText(std::string("v = ") + GetParam().source + "\n");
  EXPECT_EQ(parsed.messages, "");
  // The whole dump is compared, so an expression that ends too early also fails: whatever is left
  // over would appear as a further statement or as a message.
  EXPECT_EQ(parsed.tree, std::string("(assign v ") + GetParam().tree + ")\n");
}

// Hexadecimal literals fill 32 bits and are read as signed, so $ffffffff is -1 and $80000000 is
// the smallest integer. That smallest value also has to come out of "-2147483648" as one number,
// although 2147483648 alone is one above the signed maximum; other negative numbers stay a minus
// applied to a literal. 1e-50 is too small for single precision and becomes 0.0. Inside quotes,
// ';' starts no comment and ':' separates nothing, and a byte outside ASCII is dumped as an
// escape.
INSTANTIATE_TEST_SUITE_P(
    Literals, ExpressionTree,
    testing::Values(TreeCase{"42", "42"}, TreeCase{"$FF00FF", "16711935"},
                    TreeCase{"$ffffffff", "-1"}, TreeCase{"$80000000", "-2147483648"},
                    TreeCase{"%1011", "11"}, TreeCase{"2147483647", "2147483647"},
                    TreeCase{"-2147483648", "-2147483648"}, TreeCase{"1.5", "1.5"},
                    TreeCase{".5", "0.5"}, TreeCase{"3.", "3.0"}, TreeCase{"1.5e-3", "0.0015"},
                    TreeCase{"2E3", "2000.0"}, TreeCase{"1e-50", "0.0"},
                    TreeCase{"\"text\"", "\"text\""}, TreeCase{"\"\"", "\"\""},
                    TreeCase{"\"a;b:c\"", "\"a;b:c\""}, TreeCase{"True", "1"},
                    TreeCase{"FALSE", "0"}, TreeCase{"Pi", "3.1415927"}, TreeCase{"null", "Null"},
                    TreeCase{"\"caf\xe9\"", "\"caf\\xE9\""}));

// A name with parentheses dumps as "call" even when they are empty, while a bare MilliSecs remains
// a plain name. Conversion words such as Int, Str and Abs may take an operand without parentheses
// and then dump as "cmd"; that operand binds tighter than the arithmetic around it, so "Int 2.5 +
// 1" converts 2.5 and then adds 1. First, Last, After and Before give nodes of their own, and the
// operand of Before takes in the field access that follows it.
INSTANTIATE_TEST_SUITE_P(
    NamesAndCalls, ExpressionTree,
    testing::Values(
        TreeCase{"x", "x"}, TreeCase{"x%", "x%"}, TreeCase{"speed#", "speed#"},
        TreeCase{"name$", "name$"}, TreeCase{"p.Player", "p.Player"},
        TreeCase{"MilliSecs", "MilliSecs"}, TreeCase{"MilliSecs()", "(call MilliSecs)"},
        TreeCase{"ImageWidth(img)", "(call ImageWidth img)"},
        TreeCase{"Left$(s$, 2)", "(call Left$ s$ 2)"},
        TreeCase{"grid(i, j + 1)", "(call grid i (+ j 1))"},
        TreeCase{"Distance#(0, 0, 3, 4)", "(call Distance# 0 0 3 4)"}, TreeCase{"e\\x", "(\\ e x)"},
        TreeCase{"e\\target\\x#", "(\\ (\\ e target) x#)"},
        TreeCase{"list(3)\\name$", "(\\ (call list 3) name$)"},
        TreeCase{"Str score", "(cmd Str score)"}, TreeCase{"Str$ score", "(cmd Str$ score)"},
        TreeCase{"Int 2.5 + 1", "(+ (cmd Int 2.5) 1)"}, TreeCase{"Abs -3", "(cmd Abs (- 3))"},
        TreeCase{"Sgn(x) * 2", "(* (call Sgn x) 2)"},
        TreeCase{"Float i / 2", "(/ (cmd Float i) 2)"},
        TreeCase{"\"x = \" + Int(x)", "(+ \"x = \" (call Int x))"},
        TreeCase{"New Enemy", "(New Enemy)"}, TreeCase{"First Enemy", "(First Enemy)"},
        TreeCase{"Last Enemy", "(Last Enemy)"}, TreeCase{"After e", "(After e)"},
        TreeCase{"Before e\\nxt", "(Before (\\ e nxt))"},
        TreeCase{"After First Enemy", "(After (First Enemy))"}));

// One case per level and between neighbouring levels, loosest last.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExpressionTree,
    testing::Values(
        TreeCase{"(1 + 2) * 3", "(* (+ 1 2) 3)"}, TreeCase{"2 ^ 3 ^ 2", "(^ (^ 2 3) 2)"},
        TreeCase{"-2 ^ 2", "(- (^ 2 2))"}, TreeCase{"2 ^ -1", "(^ 2 (- 1))"},
        TreeCase{"a\\b ^ 2", "(^ (\\ a b) 2)"}, TreeCase{"-a * b", "(* (- a) b)"},
        TreeCase{"~a + +b", "(+ (~ a) (+ b))"}, TreeCase{"- -a", "(- (- a))"},
        TreeCase{"a * b / c Mod d", "(Mod (/ (* a b) c) d)"},
        TreeCase{"a Shl 2 * b", "(Shl a (* 2 b))"}, TreeCase{"a * 2 Shl b", "(Shl (* a 2) b)"},
        TreeCase{"a + b Shl c", "(+ a (Shl b c))"}, TreeCase{"a Shr 1 Sar 2", "(Sar (Shr a 1) 2)"},
        TreeCase{"a - b + c", "(+ (- a b) c)"}, TreeCase{"a + b * c", "(+ a (* b c))"},
        TreeCase{"a + b = c", "(= (+ a b) c)"}, TreeCase{"a < b = c", "(= (< a b) c)"},
        TreeCase{"a <> b", "(<> a b)"}, TreeCase{"a >< b", "(<> a b)"},
        TreeCase{"a <= b", "(<= a b)"}, TreeCase{"a =< b", "(<= a b)"},
        TreeCase{"a >= b", "(>= a b)"}, TreeCase{"a => b", "(>= a b)"},
        TreeCase{"a > b", "(> a b)"}, TreeCase{"Not a = b", "(Not (= a b))"},
        TreeCase{"Not a And b", "(And (Not a) b)"}, TreeCase{"Not Not a", "(Not (Not a))"},
        TreeCase{"a = b And c = d", "(And (= a b) (= c d))"},
        TreeCase{"a Or b And c Xor d", "(Xor (And (Or a b) c) d)"},
        TreeCase{"a And Not b", "(And a (Not b))"}, TreeCase{"a Mod%11", "(Mod a 3)"},
        TreeCase{"a Or$F", "(Or a 15)"}, TreeCase{"((a))", "a"},
        TreeCase{"Sqr(dx * dx + dy * dy)", "(call Sqr (+ (* dx dx) (* dy dy)))"}));

// Cases here are complete programs and may expect several statements, or none at all.
class StatementTree : public testing::TestWithParam<TreeCase> {};

TEST_P(StatementTree, ParsesToTree) {
  // The text is passed on unchanged. Many cases have no final line break, so they also check that
  // the end of the input closes a statement just as a line end does.
  Parsed parsed = parseText(GetParam().source);
  EXPECT_EQ(parsed.messages, "");
  // Each top-level statement adds one line to the dump, so the expected text ends in a line break,
  // and a program of blank lines or comments gives an empty string.
  EXPECT_EQ(parsed.tree, GetParam().tree);
}

// Statements need no separator: "x = 1 y = 2" is two assignments. The hard choice is a name
// followed by a parenthesis, which depends on what comes after the closing one. "Color(255, 0, 0)"
// is a call, "a(1, 2) = 5" assigns to an element, and in "Shoot (1+2)*3, 4" the parenthesis only
// groups part of the first argument, giving a "cmd" with the two arguments 9 would be computed
// from and 4. "Shoot(1) Flip" shows a call ending where the next statement begins.
INSTANTIATE_TEST_SUITE_P(
    AssignmentsAndCalls, StatementTree,
    testing::Values(
        TreeCase{"x = 1", "(assign x 1)\n"},
        TreeCase{"x = 1 y = 2", "(assign x 1)\n(assign y 2)\n"},
        TreeCase{"x = 1: y = 2\r\n", "(assign x 1)\n(assign y 2)\n"},
        TreeCase{"a(1, 2) = 5", "(assign (call a 1 2) 5)\n"},
        TreeCase{"o\\f\\g = 3", "(assign (\\ (\\ o f) g) 3)\n"},
        TreeCase{"list(i)\\hits = 0", "(assign (\\ (call list i) hits) 0)\n"},
        TreeCase{"a(1)\\f\\g = 3", "(assign (\\ (\\ (call a 1) f) g) 3)\n"},
        TreeCase{"DebugLog (First Enemy)\\name + \" \" + (Last Enemy)\\name",
                 "(cmd DebugLog (+ (+ (\\ (First Enemy) name) \" \") (\\ (Last Enemy) name)))\n"},
        TreeCase{"time = 0", "(assign time 0)\n"},
        TreeCase{"speed# = speed * 2", "(assign speed# (* speed 2))\n"},
        TreeCase{"p.Player = New Player", "(assign p.Player (New Player))\n"},
        TreeCase{"Cls", "(cmd Cls)\n"}, TreeCase{"Flip: Cls", "(cmd Flip)\n(cmd Cls)\n"},
        TreeCase{"Color(255, 0, 0)", "(call Color 255 0 0)\n"},
        TreeCase{"Color 255, 0, 0", "(cmd Color 255 0 0)\n"},
        TreeCase{"Shoot (1+2)*3, 4", "(cmd Shoot (* (+ 1 2) 3) 4)\n"},
        TreeCase{"Shoot (1), (2)", "(cmd Shoot 1 2)\n"},
        TreeCase{"Shoot (a) - 1", "(cmd Shoot (- a 1))\n"},
        TreeCase{"Shoot(1) Flip", "(call Shoot 1)\n(cmd Flip)\n"},
        TreeCase{"Oval x - 8, y - 8, 16, 16", "(cmd Oval (- x 8) (- y 8) 16 16)\n"},
        TreeCase{"Text 10, 10, \"Hi\"", "(cmd Text 10 10 \"Hi\")\n"},
        TreeCase{"Move -1, 2", "(cmd Move (- 1) 2)\n"},
        TreeCase{"Print Str x", "(cmd Print (cmd Str x))\n"},
        TreeCase{"WaitTimer timer", "(cmd WaitTimer timer)\n"},
        TreeCase{"DEBUGLOG \"a\" + b$", "(cmd DEBUGLOG (+ \"a\" b$))\n"},
        TreeCase{"Foo$ 1", "(cmd Foo$ 1)\n"},
        TreeCase{"x = 1 ; set x\n; whole line\n", "(assign x 1)\n"}, TreeCase{"\n\n  \t\n", ""},
        TreeCase{"", ""}));

// An If is a one-line "if-line" when anything but a comment follows its condition or Then on the
// same line, even just a colon; otherwise it is a block that runs to EndIf. The one-line form ends
// with its line, and an EndIf there is optional. Else belongs to the nearest open If, but a line
// break closes a one-line If, so a later Else goes to the enclosing block. "Else If" nests a new
// If in the one-line form, yet in a block it becomes an "elseif" branch.
INSTANTIATE_TEST_SUITE_P(
    Ifs, StatementTree,
    testing::Values(
        TreeCase{"If x > 10 Then x = 10", "(if-line (> x 10) {(assign x 10)})\n"},
        TreeCase{"If x > 10 x = 10", "(if-line (> x 10) {(assign x 10)})\n"},
        TreeCase{"if a then b = 1 else b = 2",
                 "(if-line a {(assign b 1)} (else {(assign b 2)}))\n"},
        TreeCase{"If a Then: b = 1: EndIf", "(if-line a {(assign b 1)})\n"},
        TreeCase{"If a Then b = 1: c = 2 End If", "(if-line a {(assign b 1) (assign c 2)})\n"},
        TreeCase{"If a Then b = 1\nc = 2", "(if-line a {(assign b 1)})\n(assign c 2)\n"},
        TreeCase{"If a Then If b Then c Else d",
                 "(if-line a {(if-line b {(cmd c)} (else {(cmd d)}))})\n"},
        TreeCase{"If a Then b Else If c Then d",
                 "(if-line a {(cmd b)} (else {(if-line c {(cmd d)})}))\n"},
        TreeCase{"If a Then b ElseIf c Then d Else e",
                 "(if-line a {(cmd b)} (elseif c {(cmd d)}) (else {(cmd e)}))\n"},
        TreeCase{"If KeyHit(1) Then End", "(if-line (call KeyHit 1) {(end)})\n"},
        TreeCase{"If done Then Return", "(if-line done {(return)})\n"},
        TreeCase{"If a Then Goto top", "(if-line a {(goto top)})\n"},
        TreeCase{"If a\n  b = 1\nEndIf", "(if a {(assign b 1)})\n"},
        TreeCase{"If a Then ; why\n  b = 1\nEnd If", "(if a {(assign b 1)})\n"},
        TreeCase{"If a\nElseIf b Then\n  c\nElse If d\n  e\nElse\n  f\nEndIf",
                 "(if a {} (elseif b {(cmd c)}) (elseif d {(cmd e)}) (else {(cmd f)}))\n"},
        TreeCase{"If a\n  If b Then c\nElse\n  d\nEndIf",
                 "(if a {(if-line b {(cmd c)})} (else {(cmd d)}))\n"},
        TreeCase{"IF a\n  if b\n    c\n  endif\nEND IF", "(if a {(if b {(cmd c)})})\n"},
        TreeCase{"While x: If a Then b: Wend", "(while x {(if-line a {(cmd b)})})\n"}));

// Each after the equals sign turns a For into a "foreach" over a type. The name after Next is
// optional, may differ in case or lack the tag ("For i#" closed by "Next i"), and leaves no trace
// in the tree. A "step" node appears only when Step is written, and a negative step stays a minus
// applied to the number.
INSTANTIATE_TEST_SUITE_P(
    Loops, StatementTree,
    testing::Values(
        TreeCase{"While Not KeyDown(1)\n  Flip\nWend",
                 "(while (Not (call KeyDown 1)) {(cmd Flip)})\n"},
        TreeCase{"While x: x = x - 1: Wend", "(while x {(assign x (- x 1))})\n"},
        TreeCase{"Repeat\n  n = n + 1\nUntil n >= 10",
                 "(repeat {(assign n (+ n 1))} (until (>= n 10)))\n"},
        TreeCase{"Repeat\n  Flip\nForever", "(repeat {(cmd Flip)} forever)\n"},
        TreeCase{"For i = 1 To 10\n  Print i\nNext", "(for i 1 10 {(cmd Print i)})\n"},
        TreeCase{"For i# = 10 To 0 Step -0.5\nNext i", "(for i# 10 0 (step (- 0.5)) {})\n"},
        TreeCase{"For i = a To b + 1 Step 2: Next I", "(for i a (+ b 1) (step 2) {})\n"},
        TreeCase{"For e.Enemy = Each Enemy\n  Delete e\nNext",
                 "(foreach e.Enemy Enemy {(delete e)})\n"},
        TreeCase{"For e = Each Enemy: Next e", "(foreach e Enemy {})\n"},
        TreeCase{"While a\n  If b Then Exit\nWend", "(while a {(if-line b {(exit)})})\n"},
        TreeCase{"For i = 1 To 3\n  For j = 1 To 3\n  Next\nNext",
                 "(for i 1 3 {(for j 1 3 {})})\n"}));

// Label names may be words of the language, as in ".End" and "Goto NEXT", and a statement may
// follow a label on its line. The tree keeps the spelling of both label and jump, so "Gosub end"
// is not joined to "End" here. A Case without statements keeps an empty body of its own, as "Case
// 3" does.
INSTANTIATE_TEST_SUITE_P(
    SelectAndJumps, StatementTree,
    testing::Values(
        TreeCase{"Select k\n  Case 1, 2\n    a\n  Case 3\n  Default\n    b\nEnd Select",
                 "(select k (case 1 2 {(cmd a)}) (case 3 {}) (default {(cmd b)}))\n"},
        TreeCase{"Select name$ ; which\n\nCase \"a\": x = 1\nEnd Select",
                 "(select name$ (case \"a\" {(assign x 1)}))\n"},
        TreeCase{"Select x: Case 1: y = 1: Default: y = 2: End Select",
                 "(select x (case 1 {(assign y 1)}) (default {(assign y 2)}))\n"},
        TreeCase{".top\nGoto top", "(label top)\n(goto top)\n"},
        TreeCase{".End\nGosub end: Goto NEXT", "(label End)\n(gosub end)\n(goto NEXT)\n"},
        TreeCase{"  .Sub x = 1\nGosub sub\nReturn",
                 "(label Sub)\n(assign x 1)\n(gosub sub)\n(return)\n"},
        TreeCase{"Return x * 2", "(return (* x 2))\n"}, TreeCase{"End", "(end)\n"},
        TreeCase{"Data 1, -2, 3.5, \"four\", LIMIT", "(data 1 (- 2) 3.5 \"four\" LIMIT)\n"},
        TreeCase{"Read a, b#, c$(2), p\\x", "(read a b# (call c$ 2) (\\ p x))\n"},
        TreeCase{"Restore\nRestore levels", "(restore)\n(restore levels)\n"}));

// Field lines are merged into one list in the order written. Function parentheses may be left out
// when there are no parameters. "EndFunction" in one word is an ordinary name, unlike "EndIf", so
// the Draw case assigns to it and the body goes on to "End Function".
INSTANTIATE_TEST_SUITE_P(
    Declarations, StatementTree,
    testing::Values(
        TreeCase{"Local a, b# = 1.5, c$ = \"x\"", "(local a (= b# 1.5) (= c$ \"x\"))\n"},
        TreeCase{"Global x# = 320, y# = 240, p.Player",
                 "(global (= x# 320) (= y# 240) p.Player)\n"},
        TreeCase{"Const LIMIT = 100, RATE# = 0.5, TITLE$ = \"Go\"",
                 "(const (= LIMIT 100) (= RATE# 0.5) (= TITLE$ \"Go\"))\n"},
        TreeCase{"Dim grid(10, 20), names$(5)", "(dim (grid 10 20) (names$ 5))\n"},
        TreeCase{"Dim list.Enemy(n - 1)", "(dim (list.Enemy (- n 1)))\n"},
        TreeCase{"Delete e\nDelete Each Enemy\nDelete First Enemy",
                 "(delete e)\n(delete-each Enemy)\n(delete (First Enemy))\n"},
        TreeCase{"Insert a Before b\nInsert a After First Enemy",
                 "(insert a before b)\n(insert a after (First Enemy))\n"},
        TreeCase{"Type Enemy\n  Field x#, y#\n  Field hits, name$\n  Field target.Enemy\nEnd Type",
                 "(type Enemy x# y# hits name$ target.Enemy)\n"},
        TreeCase{"Type Empty: End Type", "(type Empty)\n"},
        TreeCase{"Function Distance#(x1#, y1#, x2# = 0, y2# = -1)\n"
                 "  Local dx# = x2 - x1\n  Return Sqr(dx * dx)\nEnd Function",
                 "(function Distance# (x1# y1# (= x2# 0) (= y2# (- 1))) "
                 "{(local (= dx# (- x2 x1))) (return (call Sqr (* dx dx)))})\n"},
        TreeCase{"Function Update()\nEnd Function\nFunction Draw\nEndFunction = 1\nEnd Function",
                 "(function Update () {})\n(function Draw () {(assign EndFunction 1)})\n"},
        TreeCase{"Function f$(s$): Return s: End Function", "(function f$ (s$) {(return s)})\n"}));

TEST(Parser, PositionsAreExact) {
  // The last argument turns on positions in the dump, written as @line:column after each node.
  Parsed parsed = parseText("If a Then\n  x# = 1 +  y\nEndIf\n", "t.kx", true);
  EXPECT_EQ(parsed.messages, "");
  // Lines and columns count from 1. An operator node is placed at its operator rather than at its
  // left operand, so the sum is at 2:10 while its 1 is at 2:8; the two spaces before y put it at
  // column 13.
  EXPECT_EQ(parsed.tree, "(if@1:1 a@1:4 {(assign@2:3 x#@2:3 (+@2:10 1@2:8 y@2:13))})\n");
}

TEST(Parser, NameKeysAreLowerCaseAndTagsCarryTheirPlace) {
  SourceManager sources;
  Diagnostics diags;
  // Counting columns in this text: p is at 11, its dot at 12, the backslash at 19, Score starts at
  // 20 and the $ is at 25.
  FileId main = sources.addFile("t.kx", "KeyDown = p.Player\\Score$");
  Program program = parseProgram(sources, main, diags);
  // This has to be an ASSERT, since the lines below index the first statement and would read past
  // an empty list.
  ASSERT_EQ(program.statements.size(), 1u);
  const auto& assign = program.statements[0]->as<AssignStmt>();
  const Name& target = assign.target->as<NameExpr>().name;
  EXPECT_EQ(target.text, "KeyDown");
  // The key is the lower-case form next to the spelling kept in text, so names that differ only in
  // case have equal keys.
  EXPECT_EQ(target.key, "keydown");
  const auto& field = assign.value->as<FieldExpr>();
  EXPECT_EQ(field.field.key, "score");
  EXPECT_EQ(field.field.tag.kind, TagKind::String);
  EXPECT_EQ(field.field.tag.loc.col, 25u);
  const Name& object = field.object->as<NameExpr>().name;
  EXPECT_EQ(object.tag.kind, TagKind::Object);
  EXPECT_EQ(object.tag.typeName, "Player");
  EXPECT_EQ(object.tag.loc.col, 12u);
  // Range ends are exclusive and a name's range leaves out its tag: p fills column 11 only, so it
  // ends at 12, where the tag begins.
  EXPECT_EQ(object.range.end.col, 12u);
  // The statement does include the tag of its last name, so it ends at 26, one past the $ at 25.
  EXPECT_EQ(assign.range.end.col, 26u);
}

TEST(Parser, CallStatementKeepsWhereItsParenthesisOpens) {
  SourceManager sources;
  Diagnostics diags;
  FileId main = sources.addFile("t.kx", "  Color(1, 2, 3)");
  Program program = parseProgram(sources, main, diags);
  ASSERT_EQ(program.statements.size(), 1u);
  const CallExpr& call = *program.statements[0]->as<CallStmt>().call;
  EXPECT_TRUE(call.parens);
  // Two leading spaces and the five letters of Color put the parenthesis at column 8. The call
  // begins at its name in column 3 and ends at 17, one past the closing parenthesis at 16.
  EXPECT_EQ(call.openParen.col, 8u);
  EXPECT_EQ(call.range.begin.col, 3u);
  EXPECT_EQ(call.range.end.col, 17u);
}

}  // namespace
}  // namespace kxc::test
