// Every message of the semantic pass, as the user sees it: a program, then the exact messages
// with their positions. Each program is otherwise correct, so one mistake shows one message.
#include <gtest/gtest.h>

#include "sema_support.h"

namespace kxc::test {
namespace {

// One row of the table: a short program and everything the compiler is expected to say about it.
// Rows are filled by position with braces, so the order of the three fields is part of how the
// table is written, and a new field belongs at the end unless each row is changed. The same object
// serves twice: the test body reads the program and the messages, and the name generator of the
// instantiation reads the name.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and made of ASCII
  // letters, digits and underscores; GoogleTest rejects duplicates and other characters when it
  // registers the tests. The pointer refers to a string literal, so copying a row leaves it valid.
  const char* name;
  // Source text with real newlines, since the expected positions count lines and columns from 1.
  // In the first row the third line is "Print speed$": "Print " fills columns 1 to 6, so the tag
  // error is at 3:7. A backslash is written twice here but fills one column in the program. C++
  // joins adjacent literals, so a break inside a row adds no line to the program; only \n does.
  // The text must parse without messages, or the test stops before it looks at the semantic ones.
  const char* program;
  // The full list, errors and warnings alike, in the order they are given. An empty list is a real
  // expectation: the program must produce nothing. Long messages are split over adjacent literals
  // that C++ joins, so the comma between two messages matters: without it they fuse into one
  // string and the list is one entry short.
  std::vector<std::string> messages;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as the row type. Without it a failing test would print the row as raw bytes; with it
// the parameter appears as its short name, and the program text comes from the assertions instead.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Names match without regard to case: TOP clashes with top. Some rows pin how often a mistake is
// told: Foo stands four times in one program but is reported once, while Frobnicate is reported
// once in the main program and once in F. Others pin constant folding: x Mod (3 - 3) is an error
// because the divisor folds to 0, yet x / 0.0 is not, being no integer division. -2147483647 - 1
// is the lowest 32-bit integer, and dividing it by -1 would give 2147483648, one above the
// highest. Step 0.4 becomes 0 for an integer loop variable.
const Case kCases[] = {
    // Names, tags and declarations
    {"TagAfterFloat",
     "speed# = 1.5\nspeed = speed * 2\nPrint speed$\n",
     {"3:7: error: 'speed' is a float (speed#, declared at 1:1); it cannot be used as speed$"}},
    {"TagOfGlobalInFunction",
     "Global name$ = \"x\"\nFunction F()\n  name% = 2\nEnd Function\n",
     {"3:3: error: 'name' is a string (name$, declared at 1:8); it cannot be used as name%"}},
    {"TagOfObject",
     "Type A\nField x\nEnd Type\nType B\nField y\nEnd Type\np.A = New A\np.B = Null\n",
     {"8:1: error: 'p' is an object of type A (p.A, declared at 7:1); it cannot be used as p.B"}},
    {"TagOfConstant",
     "Const LIMIT = 10\nPrint LIMIT$\n",
     {"2:7: error: the constant 'LIMIT' is an integer (LIMIT, declared at 1:7); it cannot be "
      "used as LIMIT$"}},
    {"UnknownType",
     "Type Enemy\nField x\nEnd Type\ne.Enemyy = New Enemy\n",
     {"4:3: error: 'Enemyy' is not a type (did you mean 'Enemy'?)"}},
    {"UnknownTypeOnceForTheProgram",
     "Function F(a.Foo)\nEnd Function\nb.Foo = Null\nFor c.Foo = Each Foo\nNext\n",
     {"1:14: error: 'Foo' is not a type"}},
    {"DuplicateGlobal",
     "Global lives\nGlobal lives#\n",
     {"2:8: error: 'lives' is already declared at 1:8"}},
    {"ConstantNamedAsGlobal",
     "Global top\nConst TOP = 1\n",
     {"2:7: error: 'TOP' is already declared at 1:8"}},
    {"ObjectConstant",
     "Type A\nField x\nEnd Type\nConst NONE.A = Null\n",
     {"4:7: error: a constant is an integer, a float or a string; 'NONE.A' would be an object"}},
    {"DuplicateFunction",
     "Function F()\nEnd Function\nFunction f(a)\nEnd Function\n",
     {"3:10: error: 'f' is already a function (declared at 1:10)"}},
    {"FunctionNamedAsCommand",
     "Function Cls()\nEnd Function\n",
     {"1:10: error: 'Cls' is the name of the command 'Cls'; a function needs a name of its "
      "own"}},
    {"FunctionNamedAsBuiltin",
     "Function Abs(x)\nEnd Function\n",
     {"1:10: error: 'Abs' is a function of the language; a function needs a name of its own"}},
    {"DuplicateParameter",
     "Function F(a, a#)\nEnd Function\n",
     {"1:15: error: 'F' already has a parameter 'a'"}},
    {"ObjectDefaultNotNull",
     "Type A\nField x\nEnd Type\nFunction F(p.A = 1)\nEnd Function\n",
     {"4:18: error: the default of 'p.A' can only be Null"}},
    {"DefaultNotConstant",
     "Global g = 2\nFunction F(a = g)\nEnd Function\n",
     {"2:16: error: 'g' is not a constant"}},
    {"DuplicateType",
     "Type A\nField x\nEnd Type\nType a\nField y\nEnd Type\n",
     {"4:6: error: the type 'a' is already declared at 1:6"}},
    {"DuplicateField",
     "Type A\nField x, y\nField X#\nEnd Type\n",
     {"3:7: error: the type 'A' already has a field 'X' (at 2:7)"}},
    {"DuplicateLabel",
     ".start\nx = 1\n.Start\nGoto start\n",
     {"3:1: error: the label '.Start' is already defined at 1:1"}},
    {"LocalTwice", "Local a\nLocal a$\n", {"2:7: error: 'a' is already declared at 1:7"}},
    {"LocalAfterImplicitUse", "a = 1\nLocal a\n", {"2:7: error: 'a' is already declared at 1:1"}},
    {"LocalNamedAsParameter",
     "Function F(count)\n  Local count = 2\nEnd Function\n",
     {"2:9: error: 'count' is a parameter of 'F'; it cannot be declared again"}},
    {"MainLocalNamedAsGlobal",
     "Global score\nLocal score\n",
     {"2:7: error: 'score' is a Global (declared at 1:8); the main program cannot declare a "
      "Local of that name"}},
    {"LocalHidesGlobal",
     "Global score = 1\nFunction F()\n  Local score = 2\n  Return score\nEnd Function\n",
     {"3:9: warning: Local 'score' hides the Global declared at 1:8"}},
    {"LocalHidesConstant",
     "Const SIZE = 8\nFunction F()\n  Local size = 2\n  Return size\nEnd Function\n",
     {"3:9: warning: Local 'size' hides the constant declared at 1:7"}},
    {"ParameterNamedAsGlobalGivesNoWarning",
     "Global score = 1\nFunction Add(score)\n  Return score + 1\nEnd Function\n",
     {}},
    {"GlobalInFunction",
     "Function F()\n  Global g\n  Const C = 1\nEnd Function\n",
     {"2:3: error: 'Global' is allowed outside functions only; a function declares 'Local'",
      "3:3: error: 'Const' is allowed outside functions only; a function declares 'Local'"}},
    {"NeverAssigned",
     "score = 10\nPrint scroe\n",
     {"2:7: warning: 'scroe' is never assigned: it is always 0 (did you mean 'score'?)"}},
    {"NeverAssignedString",
     "Print title$\n",
     {"1:7: warning: 'title' is never assigned: it is always \"\""}},
    {"MainLocalNotVisibleInFunction",
     "score = 10\nFunction Show()\n  Print score\nEnd Function\n",
     {"3:9: warning: 'score' is never assigned: it is always 0 (the main program's 'score' is "
      "not visible in functions; declare it Global to share it)"}},
    {"FunctionReadAsVariable",
     "Function Lives()\n  Return 3\nEnd Function\nIf lives Then Print \"alive\"\n",
     {"4:4: warning: 'lives' is never assigned: it is always 0 (to call the function, write "
      "Lives())"}},
    {"ConstantAssigned",
     "Const LIMIT = 10\nLIMIT = 11\n",
     {"2:1: error: 'LIMIT' is a constant; it cannot be assigned"}},
    {"CommandWithoutArgumentsAssigned",
     "MilliSecs = 5\n",
     {"1:1: error: 'MilliSecs' is a command; it cannot be assigned (Local or Global makes a "
      "variable of that name)"}},

    // Constants
    {"ConstantDependsOnItself",
     "Const A = B + 1\nConst B = A * 2\n",
     {"2:11: error: the constant 'A' depends on itself"}},
    {"ConstantFromVariable", "x = 3\nConst A = x + 1\n", {"2:11: error: 'x' is not a constant"}},
    {"ConstantFromCommand",
     "Const A# = Sqr(2)\n",
     {"1:12: error: 'Sqr' cannot be used in a constant expression"}},
    {"ConstantFromObject",
     "Type A\nField x\nEnd Type\nConst N = First A\n",
     {"4:11: error: objects cannot stand in a constant expression"}},
    {"ConstantNull",
     "Const N = Null\n",
     {"1:11: error: expected an integer for the value of the constant 'N', found Null"}},
    {"ConstantTextOfNull",
     "Const S$ = Str(Null)\n",
     {"1:12: error: the value of the constant 'S' must be a constant expression"}},
    {"DataNotConstant", "x = 1\nData 1, x\n", {"2:9: error: 'x' is not a constant"}},
    {"DataNull",
     "Data 1, Null\n",
     {"1:9: error: a Data item is a number, a text or a constant; found Null"}},
    {"IntegerDivisionByZero",
     "x = 10\ny = x / 0\nz = x Mod (3 - 3)\nf# = x / 0.0\nPrint y + z + f\n",
     {"2:7: error: integer division by zero", "3:7: error: integer division by zero"}},
    {"IntegerDivisionOverflow",
     "Const LOW = -2147483647 - 1\nx = LOW / -1\nPrint x\n",
     {"2:9: error: integer division overflows: -2147483648 / -1 has no 32-bit result"}},

    // Calls
    {"TooManyArguments",
     "Text 10, 10, \"Hi\", 0, 0, 1\n",
     {"1:1: error: 'Text' takes 3 to 5 arguments (x, y, text$, centre_x=0, centre_y=0); 6 "
      "given"}},
    {"MissingArgument",
     "img = LoadImage()\n",
     {"1:7: error: 'LoadImage' needs 1 argument (bmpfile$); none given"}},
    {"CommandWithoutParameters", "Cls 1\n", {"1:1: error: 'Cls' takes no arguments; 1 given"}},
    {"FunctionArguments",
     "Function Distance#(x1#, y1#, x2# = 0, y2# = 0)\n  Return x1 + y1 + x2 + y2\nEnd "
     "Function\nd# = Distance(1)\nd = Distance(1, 2, 3, 4, 5)\n",
     {"4:6: error: 'Distance' needs 2 to 4 arguments (x1#, y1#, x2#=0, y2#=0); 1 given",
      "5:5: error: 'Distance' takes 2 to 4 arguments (x1#, y1#, x2#=0, y2#=0); 5 given"}},
    {"ArgumentsOneOrTwo",
     "Function Pair(a, b = 2)\n  Return a + b\nEnd Function\nx = Pair()\n",
     {"4:5: error: 'Pair' needs 1 or 2 arguments (a, b=2); none given"}},
    {"NoValue",
     "x = Cls()\n",
     {"1:5: error: 'Cls' gives no value; it cannot be used in an expression"}},
    {"NoValueWithoutParentheses",
     "x = Flip + 1\n",
     {"1:5: error: 'Flip' gives no value; it cannot be used in an expression"}},
    {"UnknownFunction",
     "Function Shot(x)\nEnd Function\nShoot 1\nShoot 2\n",
     {"3:1: error: 'Shoot' is not a function or command (did you mean 'Shot'?)"}},
    {"UnknownFunctionOncePerScope",
     "x = Frobnicate(1)\nFunction F()\n  Frobnicate\n  Frobnicate 2\nEnd Function\ny = "
     "Frobnicate(x)\nPrint y\n",
     {"1:5: error: 'Frobnicate' is not a function or command",
      "3:3: error: 'Frobnicate' is not a function or command"}},
    {"UnknownCommandSuggested",
     "Graphic 640, 480\n",
     {"1:1: error: 'Graphic' is not a function or command (did you mean 'Graphics'?)"}},
    {"ArgumentOfWrongKind",
     "Type A\nField x\nEnd Type\np.A = New A\nText 0, 0, p\n",
     {"5:12: error: expected a string for argument 3 (text$) of 'Text', found an object of type "
      "A"}},
    {"ObjectParameter",
     "Type A\nField x\nEnd Type\nType B\nField y\nEnd Type\nFunction Hit(a.A)\nEnd "
     "Function\nHit New B\nHit Null\n",
     {"9:5: error: expected an object of type A for argument 1 (a.A) of 'Hit', found an object "
      "of type B"}},
    {"ResultTagOfCommand",
     "k$ = KeyDown$(1)\n",
     {"1:6: error: 'KeyDown' gives an integer; it cannot be written KeyDown$"}},
    {"ResultTagOfFunction",
     "Function Name$()\n  Return \"x\"\nEnd Function\nn = Name#()\n",
     {"4:5: error: 'Name' gives a string; it cannot be written Name#"}},
    {"BuiltinArguments",
     "x = Int()\ny$ = Str(1, 2)\n",
     {"1:5: error: 'Int' needs 1 argument (value); none given",
      "2:6: error: 'Str' takes 1 argument (value); 2 given"}},
    {"BuiltinOfObject",
     "Type A\nField x\nEnd Type\np.A = New A\nn = Abs(p)\nm = Int(Null)\n",
     {"5:9: error: expected a number for argument 1 (value) of 'Abs', found an object of type A",
      "6:9: error: expected a number or a string for argument 1 (value) of 'Int', found Null"}},
    {"ConstantInArgumentsNeedsNoMessage", "Const W = 640\nGraphics W, W * 3 / 4\n", {}},

    // Arrays
    {"ArrayIndices",
     "Dim grid(10, 10)\ngrid(1) = 5\nPrint grid(1, 2, 3)\n",
     {"2:1: error: 'grid' has 2 dimensions (declared at 1:5); 1 index given",
      "3:7: error: 'grid' has 2 dimensions (declared at 1:5); 3 indices given"}},
    {"ArrayBeforeDim",
     "grid(1) = 2\nDim grid(10)\n",
     {"1:1: error: 'grid' is used before the Dim that declares it (at 2:5)"}},
    {"ArrayInSubroutineBeforeDim",
     "Goto start\n.fill\ngrid(1) = 2\nReturn\n.start\nDim grid(10)\nGosub fill\n",
     {}},
    {"ArrayTag",
     "Dim names$(5)\nnames#(1) = 2\n",
     {"2:1: error: 'names' is an array of strings (names$, declared at 1:5); it cannot be "
      "used as names#"}},
    {"NotAnArray",
     "cells(3) = 1\nFunction F()\n  Abs(2) = 1\nEnd Function\n",
     {"1:1: error: 'cells' is not an array: no Dim declares it",
      "3:3: error: 'Abs' is not an array; a call cannot be assigned"}},
    {"ArrayAsStatement",
     "Dim a(3)\na(1)\n",
     {"2:1: error: 'a' is an array; an element cannot stand alone as a statement"}},
    {"DimInFunctionOfUnknownArray",
     "Function Reset()\n  Dim board(8, 8)\nEnd Function\n",
     {"2:7: error: no Dim of the main program declares 'board'; a Dim inside a function can "
      "only re-dimension such an array"}},
    {"RedimWithOtherShape",
     "Dim board(8, 8)\nFunction Reset()\n  Dim board$(8)\nEnd Function\n",
     {"3:7: error: 'board' is an array of integers (board, declared at 1:5); it cannot be "
      "dimensioned as board$",
      "3:7: error: 'board' has 2 dimensions (declared at 1:5); this Dim gives 1"}},

    // Types and objects
    {"UnknownField",
     "Type Enemy\nField x#, y#\nField hits, name$\nEnd Type\ne.Enemy = New Enemy\ne\\z = 1\n",
     {"6:3: error: the type Enemy has no field 'z' (its fields: x#, y#, hits, name$)"}},
    {"FieldOfNonObject",
     "n = 3\nPrint n\\x\nPrint (n + 1)\\y\n",
     {"2:7: error: 'n' is an integer; '\\x' needs an object on its left",
      "3:8: error: '\\y' needs an object on its left; found an integer"}},
    {"FieldTag",
     "Type Enemy\nField x#\nEnd Type\ne.Enemy = New Enemy\ne\\x$ = \"a\"\n",
     {"5:3: error: the field 'x' of Enemy is a float (x#); it cannot be used as x$"}},
    {"ObjectInArithmetic",
     "Type A\nField x\nEnd Type\np.A = New A\nn = p * 2\ns$ = \"p: \" + p\nm = p + 1\n",
     {"5:7: error: '*' needs numbers; found an object of type A",
      "6:12: error: '+' cannot join an object of type A to a string (Str gives an object's text)",
      "7:7: error: '+' needs numbers or strings; found an object of type A"}},
    {"StringArithmetic",
     "a$ = \"x\"\nb$ = a$ - \"y\"\nc = a$ Shl 2\nd = -a$\ne = ~a$\n",
     {"2:9: error: '-' does not apply to strings",
      "3:8: error: 'Shl' needs integers; found a string",
      "4:5: error: '-' needs a number; found a string",
      "5:5: error: '~' needs an integer; found a string"}},
    {"ObjectComparisons",
     "Type A\nField x\nEnd Type\nType B\nField y\nEnd Type\na.A = New A\nb.B = New B\nIf a < "
     "Null Then End\nIf a = b Then End\nIf a = 1 Then End\nIf a <> Null And a = First A Then "
     "End\n",
     {"9:6: error: objects compare only with '=' and '<>', not with '<'",
      "10:6: error: cannot compare an object of type A with an object of type B",
      "11:6: error: cannot compare an object of type A with an integer"}},
    {"NeighbourOfNonObject",
     "x = 1\ny = After x\n",
     {"2:11: error: 'After' needs an object; found an integer"}},
    {"DeleteAndInsert",
     "Type A\nField x\nEnd Type\nType B\nField y\nEnd Type\na.A = New A\nb.B = New B\nDelete "
     "3\nInsert a Before b\nInsert 1 After a\n",
     {"9:8: error: 'Delete' needs an object; found an integer",
      "10:17: error: 'Insert ... Before' needs two objects of one type; found an object of type "
      "A and an object of type B",
      "11:8: error: 'Insert ... After' needs objects; found an integer"}},
    {"AssignObjectToNumber",
     "Type A\nField x\nEnd Type\nn = New A\nm = 1\nm = New A\n",
     {"4:5: error: expected an integer for 'n', found an object of type A (write n.A to make it "
      "an object variable)",
      "6:5: error: expected an integer for 'm', found an object of type A"}},

    // Statements
    {"ExitOutsideLoop",
     "x = 1\nExit\nWhile x\n  Exit\nWend\n",
     {"2:1: error: 'Exit' is not inside a loop: it leaves a For, For Each, While or Repeat"}},
    {"ReturnValueInMain",
     "Gosub sub\nEnd\n.sub\nReturn 5\n",
     {"4:8: error: 'Return' in the main program returns from a Gosub; it takes no value"}},
    {"ReturnOfWrongKind",
     "Type A\nField x\nEnd Type\nFunction Count()\n  Return New A\nEnd Function\n",
     {"5:10: error: expected an integer for the result of 'Count', found an object of type A"}},
    {"ForVariable",
     "For s$ = 1 To 3\nNext\n",
     {"1:5: error: the For variable 's' must be an integer or a float; it is a string"}},
    {"ForStepNotConstant",
     "n = 2\nFor i = 1 To 10 Step n\nNext\n",
     {"2:22: error: the Step of a For loop must be a constant; found an integer computed at run "
      "time"}},
    {"ForEachUndeclared",
     "Type Enemy\nField x\nEnd Type\nFor e = Each Enemy\nNext\n",
     {"4:5: error: the For Each variable 'e' is not declared; write e.Enemy to declare it"}},
    {"ForEachOtherType",
     "Type A\nField x\nEnd Type\nType B\nField y\nEnd Type\nGlobal b.B\nFor b = Each A\nNext\n",
     {"8:5: error: 'b' is an object of type B (b.B, declared at 7:8); For Each A needs an "
      "object of type A"}},
    {"ReadIntoObject",
     "Type A\nField x\nEnd Type\np.A = Null\nRead n, p\nData 1, 2\n",
     {"5:9: error: 'Read' reads numbers and strings; 'p' is an object of type A"}},
    {"SelectCaseOfOtherKind",
     "Type A\nField x\nEnd Type\np.A = Null\nSelect 3\nCase p\nCase \"3\"\nEnd Select\n",
     {"6:6: error: this Case value: cannot compare an object of type A with an integer"}},
    {"GotoUnknownLabel",
     "Goto finish\nGoto finish\n",
     {"1:6: error: there is no label '.finish' in the main program"}},
    {"GosubLabelOfOtherScope",
     ".helper\nFunction F()\n  Gosub helper\nEnd Function\n",
     {"3:9: error: there is no label '.helper' in the function 'F' (the one at 1:1 is in the main "
      "program; Gosub cannot leave its function or the main program)"}},
    {"RestoreUnknownLabel",
     "Restore levels\n",
     {"1:9: error: there is no label '.levels' in the program for 'Restore'"}},
    {"UnknownLabelSuggested",
     "Goto finsh\nEnd\n.finish\nRestore levle\nFunction F()\n.levels\nEnd Function\n",
     {"1:6: error: there is no label '.finsh' in the main program (did you mean '.finish'?)",
      "4:9: error: there is no label '.levle' in the program for 'Restore' (did you mean "
      "'.levels'?)"}},
    {"StepZero",
     "For i = 1 To 10 Step 0.4\nNext\nFor f# = 0 To 1 Step 0\nNext\n",
     {"1:22: warning: the Step 0.4 is 0 for an integer 'i': the loop never ends",
      "3:22: warning: the Step is 0: the loop never ends"}},
};

// Parameterised tests need a fixture class of their own, and the base class supplies GetParam. It
// is empty on purpose of use: the rows share no setup and no state, so they can run alone,
// filtered or in another order.
class SemaDiagnostics : public testing::TestWithParam<Case> {};

// Runs once for each row. The comparison is of whole lists, so the test fails for a missing
// message, an additional one, a changed word or a moved column. Any new diagnostic that fires on
// one of these programs therefore shows up here as well, even where the row is about something
// else.
TEST_P(SemaDiagnostics, GivesExactlyTheseMessages) {
  // The row is owned by the framework and outlives the test body, so a reference is enough and the
  // vector of messages is not copied.
  const Case& c = GetParam();
  // The result holds the parser's messages and those of the semantic pass separately, which lets
  // the two checks below tell a badly written row from a wrong diagnostic. No second argument is
  // given because the programs in the table include no other file.
  auto compiled = compile(c.program);
  // Stops the row here if the program does not parse. The semantic pass keeps quiet about some
  // names after a failed parse, so comparing its list would then give a misleading second failure.
  // The program is streamed so that the failure shows the source with its line breaks.
  ASSERT_EQ(compiled->parseMessages, "") << c.program;
  // Order counts as well as content. In the RedimWithOtherShape row both messages stand at 3:7, so
  // position cannot separate them: the one about the tag must come before the one about the number
  // of dimensions.
  EXPECT_EQ(compiled->messages, c.messages) << c.program;
}

// Makes one test per row, named for instance
// Table/SemaDiagnostics.GivesExactlyTheseMessages/TagAfterFloat. Without the generator the tests
// would be numbered by index, and a row inserted in the middle would rename those after it. The
// table must be defined above this point.
INSTANTIATE_TEST_SUITE_P(Table, SemaDiagnostics, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A message about another file carries that file's name; a declaration in an included file
// is quoted with it.
TEST(SemaDiagnosticsAcrossFiles, DeclarationsInIncludedFilesAreQuotedWithTheirFile) {
  // The second argument gives the included file as a pair of name and text, and the name must
  // match the one in the Include line. The program makes one mistake on each side of the border:
  // the main file misuses a global that the library declares, and the library has an Exit in a
  // function without a loop.
  auto compiled = compile("Include \"lib.kx\"\nspeed$ = \"fast\"\n",
                          {{"lib.kx", "Global speed#\nFunction F()\n  Exit\nEnd Function\n"}});
  // Both mistakes belong to the semantic pass, so a parse message would mean that the sources are
  // wrong or that the Include was not resolved as intended.
  ASSERT_EQ(compiled->parseMessages, "");
  // The main program and the library make two files. This is an assertion that ends the test
  // because the next line reads the file at index 1, which exists only if the library was loaded
  // as a file of its own.
  ASSERT_EQ(compiled->sources.fileCount(), 2u);
  // The path is taken from the result instead of being spelled out, since the message quotes it in
  // the form the compiler stores. The start of the second message, by contrast, is expected as
  // plain lib.kx.
  const std::string lib = compiled->sources.file(1).path;
  // A message about the main file starts directly with its position, 2:1, and names the library
  // only where it quotes the declaration: "Global " fills seven columns, so speed# is at 1:8
  // there. The message about the library starts with the file name. The main file's message comes
  // first although the Include stands above it. The parentheses around the vector keep the
  // preprocessor from splitting the macro's arguments at the commas inside the braces.
  EXPECT_EQ(compiled->messages,
            (std::vector<std::string>{
                "2:1: error: 'speed' is a float (speed#, declared at " + lib +
                    ":1:8); it cannot be used as speed$",
                "lib.kx:3:3: error: 'Exit' is not inside a loop: it leaves a For, For Each, While "
                "or Repeat"}));
}

// Where the parse failed and dropped a statement, what it declared is not reported missing.
TEST(SemaDiagnosticsOnce, NamesALostStatementMayHaveDeclaredAreNotReported) {
  auto compiled = compile(
      "Function Fire(a b)\nEnd Function\nFire 1\nscore = 10 +\nPrint score\nGoto done\n"
      "p.Ship = Null\nText 1, 2\n");
  // The test proves something only if the parse really failed. Just the presence of messages is
  // checked, so the parser's wording can change without touching this test.
  EXPECT_NE(compiled->parseMessages, "");
  // The one message left shows that the semantic pass still runs after a failed parse and holds
  // back only what may follow from it. Text belongs to the language, so its 3 to 5 arguments are
  // known whatever was dropped, and the 2 given are too few. The wording is "needs" for too few
  // arguments, where the table has "takes" for too many.
  EXPECT_EQ(compiled->messages,
            (std::vector<std::string>{
                "8:1: error: 'Text' needs 3 to 5 arguments (x, y, text$, centre_x=0, centre_y=0); "
                "2 given"}));
}

// A mistake inside an expression gives one message, not one per enclosing expression.
TEST(SemaDiagnosticsOnce, AnErrorInsideAnExpressionIsNotReportedAgainOutside) {
  auto compiled = compile(
      "Type A\nField x\nEnd Type\np.A = New A\nText 0, 0, \"a\" + (p * 2) + Str(p\\nope), "
      "Nothing(1) - 3\n");
  // Needed before the exact comparison because a failed parse can silence messages about unknown
  // names, and the one about Nothing is among those expected.
  ASSERT_EQ(compiled->parseMessages, "");
  // Three mistakes, three messages, from left to right. The positions point at the part that is
  // wrong, not at the start of the statement: the operator * at column 21, the field name after
  // the backslash at column 34, and the called name at column 41. One more message from an
  // enclosing +, - or argument check would lengthen the list and fail the test.
  EXPECT_EQ(compiled->messages,
            (std::vector<std::string>{"5:21: error: '*' needs numbers; found an object of type A",
                                      "5:34: error: the type A has no field 'nope' (its fields: x)",
                                      "5:41: error: 'Nothing' is not a function or command"}));
}

}  // namespace
}  // namespace kxc::test
