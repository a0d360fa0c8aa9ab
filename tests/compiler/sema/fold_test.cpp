// Constant folding: expressions of constants become the literal compiled code would compute,
// by the runtime's rules (32-bit wrapping, truncating division, Mod with the dividend's sign,
// halves to even, single precision, the runtime's number texts).
#include <gtest/gtest.h>

#include <climits>

#include "sema_support.h"

namespace kxc::test {
namespace {

// One row of the table: a source expression and the literal it must fold to. The alternative held
// in value is part of the expectation, since the test compares the variant's index too: 8.0f and 8
// are different answers.
struct FoldCase {
  const char* expr;
  ConstValue value;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the expression for a row,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const FoldCase& c, std::ostream* os) {
  *os << c.expr;
}

// Some rows rest on a number worth tracing. 1 Shl 33 shifts by 33 mod 32 = 1 and gives 2; -8 Shr
// 28 moves 0xFFFFFFF8 right and leaves 0xF = 15. In "x" And 1 the text is not read as a number,
// because Int("abc") is 0 and 0 And 1 would be 0. 10 / 4 * 4.0 divides integers first, 2 * 4.0 =
// 8.0. 16777216 is 2^24, where a single precision value can no longer hold the added 1.
// Str(3.14159265) ends in 2, so the seventh decimal is cut, not rounded.
const FoldCase kFolds[] = {
    // Integers: truncating division, Mod with the dividend's sign, 32-bit wrapping
    {"7 / 2", 3},
    {"-7 / 2", -3},
    {"-7 Mod 3", -1},
    {"7 Mod -3", 1},
    {"2147483647 + 1", INT_MIN},
    {"-2147483647 - 2", INT_MAX},
    {"65536 * 65536", 0},
    {"1 + 2 * 3", 7},
    {"(1 + 2) * 3", 9},
    {"True + True", 2},
    // Bits: logical and arithmetic shifts, counts modulo 32, floats rounded first
    {"1 Shl 33", 2},
    {"-8 Shr 28", 15},
    {"-8 Sar 1", -4},
    {"~5", -6},
    {"5 Xor 3", 6},
    {"1.5 And 3", 2},
    {"2.5 Or 0", 2},
    {"\"x\" And 1", 1},
    {"Not 0", 1},
    {"Not 0.5", 0},
    {"Not \"\"", 1},
    // Float to integer: to nearest, halves to even
    {"Int(2.5)", 2},
    {"Int(3.5)", 4},
    {"Int(-2.5)", -2},
    {"Int(-3.5)", -4},
    {"Int(0.5)", 0},
    {"Int(1.5)", 2},
    {"Int(2.4999)", 2},
    // Text to number
    {"Int(\" -7x\")", -7},
    {"Int(\"abc\")", 0},
    {"Float(\"1.5e1z\")", 15.0f},
    // Single precision throughout
    {"1 / 3.0", 1.0f / 3.0f},
    {"0.1 + 0.2 = 0.3", 1},
    {"16777216.0 + 1.0 = 16777216.0", 1},
    {"10 / 4 * 4.0", 8.0f},
    {"2 ^ 10", 1024.0f},
    {"7.5 Mod 2", 1.5f},
    {"3 = 3.0", 1},
    // Texts: joining converts numbers by the runtime's text forms, left to right
    {"\"a\" + 1", std::string("a1")},
    {"1.5 + \"b\"", std::string("1.500000b")},
    {"1 + 2 + \"x\"", std::string("3x")},
    {"\"x\" + 1 + 2", std::string("x12")},
    {"Str(-0.25)", std::string("-0.250000")},
    {"Str(3.14159265)", std::string("3.141592")},
    {"Str 0.999999", std::string("0.999999")},
    {"Str(123456.7)", std::string("123456.703125")},
    {"Str$(-7)", std::string("-7")},
    // Text comparison: byte values, the shorter text first
    {"\"abc\" < \"abd\"", 1},
    {"\"a\" > \"B\"", 1},
    {"\"ab\" < \"abc\"", 1},
    {"\"10\" = 10", 1},
    // Abs and Sgn in both forms
    {"Abs(-5)", 5},
    {"Abs(-2147483647 - 1)", INT_MIN},
    {"Sgn(-2.5)", -1.0f},
    {"Sgn(0)", 0},
};

class SemaFolding : public testing::TestWithParam<FoldCase> {};

// Runs once for each row. The Const line is statement 0 and the assignment statement 1, so the
// index below depends on the layout of this small program.
TEST_P(SemaFolding, GivesTheRuntimesValue) {
  const FoldCase& c = GetParam();
  auto compiled = compile(std::string("Const A = 1\nv = ") + c.expr + "\nPrint v\n");
  ASSERT_EQ(compiled->parseMessages, "");
  ASSERT_EQ(compiled->messages, std::vector<std::string>{});
  const Expr& value = *compiled->statement(1).as<AssignStmt>().value;
  // Brings the three literal kinds to one ConstValue. A node of another kind gives an empty
  // optional, which means that the folder left the expression alone.
  auto got = [&]() -> std::optional<ConstValue> {
    switch (value.kind) {
      case ExprKind::IntLit:
        return value.as<IntLitExpr>().value;
      case ExprKind::FloatLit:
        return value.as<FloatLitExpr>().value;
      case ExprKind::StringLit:
        return value.as<StringLitExpr>().value;
      default:
        return std::nullopt;
    }
  }();
  // Has to be a fatal check, since the lines after it dereference got.
  ASSERT_TRUE(got.has_value()) << c.expr << " was not folded";
  // Unequal alternatives already make the variants unequal; the separate check shows whether the
  // type or the value was wrong. Floats are compared exactly, with no tolerance.
  EXPECT_EQ(got->index(), c.value.index()) << c.expr;
  EXPECT_EQ(*got, c.value) << c.expr;
}

INSTANTIATE_TEST_SUITE_P(Table, SemaFolding, testing::ValuesIn(kFolds));

TEST(SemaFoldingPlaces, TheLiteralKeepsTheRangeOfTheExpression) {
  // LIMIT is declared after the line that uses it, so constants must be known before expressions
  // are folded: 1 + 6 - 1 = 6.
  auto compiled = compile("x = 1 + 2 * 3 - LIMIT\nConst LIMIT = 1\n");
  ASSERT_EQ(compiled->parseMessages, "");
  const Expr& value = *compiled->statement(0).as<AssignStmt>().value;
  ASSERT_EQ(value.kind, ExprKind::IntLit);
  EXPECT_EQ(value.as<IntLitExpr>().value, 6);
  EXPECT_EQ(value.type.base, BaseType::Int);
  EXPECT_EQ(value.range.begin.col, 5u);
  // The expression starts at column 5 and is 17 characters long, so the exclusive end is 5 + 17 =
  // 22. The literal has to cover the whole source text, not just one operand.
  EXPECT_EQ(value.range.end.col, 22u);
}

TEST(SemaFoldingPlaces, OnlyTheConstantPartOfAnExpressionIsFolded) {
  // n holds 4 at this point, but it is a variable and stays a Name; the bracketed 2 + 3 becomes 5
  // inside a multiplication that survives.
  auto compiled = compile("n = 4\nx = n * (2 + 3)\n");
  const auto& mul = compiled->statement(1).as<AssignStmt>().value->as<BinaryExpr>();
  ASSERT_EQ(mul.rhs->kind, ExprKind::IntLit);
  EXPECT_EQ(mul.rhs->as<IntLitExpr>().value, 5);
  EXPECT_EQ(mul.lhs->kind, ExprKind::Name);
}

TEST(SemaFoldingPlaces, ConstantsTakeTheTypeOfTheirTag) {
  // The untagged WHOLE and ODD are Int constants, so 2.5 becomes 2 and 3.5 becomes 4, both to the
  // even neighbour. BACK turns a text into the number 42, and LATER needs EARLY from the next
  // line: 21 * 2 = 42.
  auto compiled = compile(
      "Const RATE# = 1, WHOLE = 2.5, ODD = 3.5, TEXT$ = 12, BACK = \"42\", LATER = EARLY * "
      "2\nConst EARLY = 21\n");
  ASSERT_EQ(compiled->messages, std::vector<std::string>{});
  EXPECT_EQ(compiled->var("RATE")->value, ConstValue(1.0f));
  EXPECT_EQ(compiled->var("WHOLE")->value, ConstValue(2));
  EXPECT_EQ(compiled->var("ODD")->value, ConstValue(4));
  EXPECT_EQ(compiled->var("TEXT")->value, ConstValue(std::string("12")));
  EXPECT_EQ(compiled->var("BACK")->value, ConstValue(42));
  EXPECT_EQ(compiled->var("LATER")->value, ConstValue(42));
  EXPECT_EQ(compiled->var("RATE")->type.base, BaseType::Float);
}

TEST(SemaFoldingPlaces, DefaultsAndStepsAreLiteralsOfTheirPlacesType) {
  // A default or step is converted to the type of the parameter or loop variable it belongs to,
  // and the tree then holds the converted literal. The untagged c therefore gets -1.5 as the Int
  // -2, and b$ gets 3 as the text "3".
  auto compiled = compile(
      "Function F(a# = 1 + 1, b$ = 3, c = -1.5)\nEnd Function\nFor i = 10 To 0 Step -1.5\nNext\n"
      "For f# = 0 To 1 Step 5 / 4\nNext\n");
  ASSERT_EQ(compiled->messages, std::vector<std::string>{});
  const FunctionDecl& f = *compiled->function("F")->function;
  ASSERT_EQ(f.params[0].defaultValue->kind, ExprKind::FloatLit);
  EXPECT_EQ(f.params[0].defaultValue->as<FloatLitExpr>().value, 2.0f);
  ASSERT_EQ(f.params[1].defaultValue->kind, ExprKind::StringLit);
  EXPECT_EQ(f.params[1].defaultValue->as<StringLitExpr>().value, "3");
  ASSERT_EQ(f.params[2].defaultValue->kind, ExprKind::IntLit);
  EXPECT_EQ(f.params[2].defaultValue->as<IntLitExpr>().value, -2);
  // The Function counts as statement 0, so the two loops are statements 1 and 2.
  const Expr& step = *compiled->statement(1).as<ForStmt>().step;
  ASSERT_EQ(step.kind, ExprKind::IntLit);
  EXPECT_EQ(step.as<IntLitExpr>().value, -2);  // -1.5 to the nearest even integer
  const Expr& whole = *compiled->statement(2).as<ForStmt>().step;
  ASSERT_EQ(whole.kind, ExprKind::FloatLit);  // 5 / 4 is integer division: 1, as a float
  EXPECT_EQ(whole.as<FloatLitExpr>().value, 1.0f);
}

TEST(SemaData, TheListHoldsEveryItemInSourceOrderAcrossIncludes) {
  // The included file's three items take the place of the Include line, between -N and "end". That
  // puts 7 at index 6, -0.5 at 7, "y" at 8 and "end" at 9. The label and the Include are
  // statements too, which makes the two Restore lines statements 5 and 6.
  auto compiled = compile(
      "Const N = 4\nData 1, -2, 3.5, \"x\", N, -N\nInclude \"levels.kx\"\n.final\nData \"end\"\n"
      "Restore second\nRestore final\n",
      {{"levels.kx", "Data 7\n.second\nData -0.5, \"y\"\n"}});
  ASSERT_EQ(compiled->parseMessages, "");
  ASSERT_EQ(compiled->messages, std::vector<std::string>{});
  std::vector<ConstValue> values;
  for (const DataItem& d : compiled->analysis.data) values.push_back(d.value);
  EXPECT_EQ(values, (std::vector<ConstValue>{1, -2, 3.5f, std::string("x"), 4, -4, 7, -0.5f,
                                             std::string("y"), std::string("end")}));
  const auto& second = compiled->statement(5).as<RestoreStmt>();
  ASSERT_NE(second.target, nullptr);
  // A label's dataIndex is the index of the first item after it: .second stands behind six items
  // of the main file and the 7, so it gives 7.
  EXPECT_EQ(second.target->dataIndex, 7);
  const auto& last = compiled->statement(6).as<RestoreStmt>();
  ASSERT_NE(last.target, nullptr);
  EXPECT_EQ(last.target->dataIndex, 9);
  EXPECT_EQ(compiled->analysis.data[7].loc.line, 3u);
  EXPECT_NE(compiled->analysis.data[7].loc.file, compiled->program.mainFile);
}

}  // namespace
}  // namespace kxc::test
