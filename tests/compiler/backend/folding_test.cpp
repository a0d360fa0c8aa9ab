// The compiled arithmetic against the compiler's own constant folding, which follows the
// runtime's rules bit for bit: random expressions of every operator and conversion, each
// written once with literals (folded by the semantic pass) and once with variables holding
// the same values (computed by the generated code), must print the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/run_module.h"

namespace fs = std::filesystem;

namespace {

// Generates random expressions as pairs of texts, runs them all in one compiled program and
// compares the logged results two by two. ExprGen builds an expression tree from the top down; a
// leaf yields a literal and a fresh variable, and the wrap helpers put the same operators round
// both spellings. The assignments gather in setup_ as a side effect of gen, so setup() has to be
// read after the last gen call and written ahead of the log lines. T names the type asked of an
// expression and picks its generator.
enum class T { Int, Float, Str };

struct Pair {
  std::string folded;    // with literals
  std::string computed;  // with variables
};

class ExprGen {
 public:
  explicit ExprGen(uint32_t seed) : rng_(seed) {}

  Pair gen(T t, int depth) {
    // Depth 0 forces a leaf, which bounds the recursion; above that one call in four stops early.
    // A call with depth 4 nests at most four operators.
    if (depth == 0 || pick(4) == 0) return leaf(t);
    switch (t) {
      case T::Int:
        return genInt(depth - 1);
      case T::Float:
        return genFloat(depth - 1);
      default:
        return genStr(depth - 1);
    }
  }
  // The assignments that give the variables their values.
  const std::string& setup() const { return setup_; }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  template <class V>
  const V& one(const std::vector<V>& v) {
    return v[pick(v.size())];
  }

  Pair leaf(T t) {
    static const std::vector<std::string> ints = {"0",          "1",  "2",     "3",
                                                  "7",          "-5", "13",    "100",
                                                  "2147483647", "-9", "65536", "(-2147483647 - 1)",
                                                  "-1"};
    static const std::vector<std::string> floats = {"0.5",  "2.5",   "-3.75", "125.0", "0.1",
                                                    "-0.5", "1.5e3", "3.5",   "-2.5",  "7.0"};
    static const std::vector<std::string> strs = {"\"a\"", "\"B\"",   "\"12\"",  "\"-3x\"",
                                                  "\"\"",  "\" 42\"", "\"2.5\"", "\"abc\""};
    std::string value = t == T::Int ? one(ints) : t == T::Float ? one(floats) : one(strs);
    // Variables are numbered from 1 and assigned once, so all assignments can stand at the top of
    // the program. If the third leaf is the float 2.5, it adds v3# = 2.5 to the setup and returns
    // 2.5 and v3#.
    std::string var = "v" + std::to_string(++vars_) +
                      (t == T::Int     ? ""
                       : t == T::Float ? "#"
                                       : "$");
    setup_ += var + " = " + value + "\n";
    return {value, var};
  }

  // Given 2 with v1 and 3 with v2 round a plus, returns (2 + 3) and (v1 + v2). The brackets keep
  // the tree's shape whatever the operators' precedence.
  static Pair wrap(const std::string& pre, const Pair& a, const std::string& mid, const Pair& b,
                   const std::string& post) {
    return {pre + a.folded + mid + b.folded + post, pre + a.computed + mid + b.computed + post};
  }
  static Pair wrap1(const std::string& pre, const Pair& a, const std::string& post) {
    return {pre + a.folded + post, pre + a.computed + post};
  }
  // The same literal in both texts, used for divisors and shift counts: the divisor lists hold no
  // zero, which a random operand could be.
  static Pair lit(const std::string& text) { return {text, text}; }

  Pair genInt(int d) {
    static const std::vector<std::string> arith = {" + ", " - ", " * ", " And ", " Or ", " Xor "};
    static const std::vector<std::string> cmp = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
    // Not -1: the folding refuses -2147483648 / -1 as a constant (the generated code wraps it).
    static const std::vector<std::string> divisors = {"3", "-7", "2", "1", "16"};
    static const std::vector<std::string> shifts = {" Shl ", " Shr ", " Sar "};
    // Counts on both sides of the 32-bit width, so shifts by 32 and more are compared too.
    static const std::vector<std::string> counts = {"0", "1", "5", "31", "32", "33"};
    switch (pick(12)) {
      case 0:
      case 1:
        return wrap("(", gen(T::Int, d), one(arith), gen(T::Int, d), ")");
      case 2:
        return wrap("(", gen(T::Int, d), " / ", lit(one(divisors)), ")");
      case 3:
        return wrap("(", gen(T::Int, d), " Mod ", lit(one(divisors)), ")");
      case 4:
        return wrap("(", gen(T::Int, d), one(shifts), lit(one(counts)), ")");
      case 5: {
        // The three types come up one time in three. The right operand keeps the chosen type two
        // times in three and is an int otherwise.
        T c = pick(3) == 0 ? T::Str : pick(2) ? T::Float : T::Int;
        return wrap("(", gen(c, d), one(cmp), gen(pick(3) ? c : T::Int, d), ")");
      }
      case 6:
        return wrap1("(Not ", gen(pick(2) ? T::Int : T::Str, d), ")");
      case 7:
        return wrap1("(-", gen(T::Int, d), ")");
      case 8:
        return wrap1("(~", gen(T::Int, d), ")");
      case 9:
        return wrap1("Int(", gen(pick(3) ? T::Float : T::Str, d), ")");
      case 10:
        return wrap1(pick(2) ? "Abs(" : "Sgn(", gen(T::Int, d), ")");
      default:
        return wrap("(", gen(T::Float, d), pick(2) ? " And " : " Or ", gen(T::Int, d), ")");
    }
  }

  Pair genFloat(int d) {
    static const std::vector<std::string> arith = {" + ", " - ", " * "};
    static const std::vector<std::string> divisors = {"3.0", "-0.5", "2.0", "0.1", "7"};
    switch (pick(8)) {
      case 0:
      case 1:
        return wrap("(", gen(T::Float, d), one(arith), gen(pick(2) ? T::Float : T::Int, d), ")");
      case 2:
        return wrap("(", gen(T::Float, d), " / ", lit(one(divisors)), ")");
      case 3:
        return wrap("(", gen(T::Float, d), " Mod ", lit(one(divisors)), ")");
      case 4:
        return wrap1("Float(", gen(pick(2) ? T::Int : T::Str, d), ")");
      case 5:
        return wrap1("(-", gen(T::Float, d), ")");
      case 6:
        return wrap1(pick(2) ? "Abs(" : "Sgn(", gen(T::Float, d), ")");
      default:
        // With the divisor 7 both operands are ints; with the others an int meets a float.
        return wrap("(", gen(T::Int, d), " / ", lit(one(divisors)), ")");
    }
  }

  Pair genStr(int d) {
    // At least one operand of a plus is a string here, as two numbers would be added instead of
    // joined.
    switch (pick(4)) {
      case 0:
        return wrap("(", gen(T::Str, d), " + ", gen(T::Str, d), ")");
      case 1:
        return wrap("(", gen(T::Str, d), " + ", gen(pick(2) ? T::Int : T::Float, d), ")");
      case 2:
        return wrap("(", gen(pick(2) ? T::Int : T::Float, d), " + ", gen(T::Str, d), ")");
      default:
        return wrap1("Str(", gen(pick(2) ? T::Int : T::Float, d), ")");
    }
  }

  std::mt19937 rng_;
  std::string setup_;
  int vars_ = 0;
};

TEST(CompiledArithmetic, MatchesTheConstantFolding) {
  ExprGen g(20270103);
  std::string lines;
  const int kExpressions = 400;
  for (int i = 0; i < kExpressions; ++i) {
    T t = static_cast<T>(i % 3);
    Pair p = g.gen(t, 4);
    std::string tag = std::to_string(i);
    lines += "DebugLog \"" + tag + " \" + " + p.folded + "\n";
    lines += "DebugLog \"" + tag + " \" + " + p.computed + "\n";
  }
  fs::path dir = fs::path(KX_TEST_BUILD_DIR) / "folding";
  fs::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // kxc reads it. RuntimeStats comes last to count the strings left after all expressions have
  // run.
  std::ofstream(dir / "folding.kx") << g.setup() << lines << "RuntimeStats\n";
  auto r = kxtest::runProcess({"/usr/bin/env", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                               std::string(KX_BIN_DIR) + "/kxc", (dir / "folding.kx").string(),
                               "--run", "--virtual-time"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> logs;
  for (const std::string& l : kxtest::reports(r.err))
    if (l.rfind("onLog: ", 0) == 0) logs.push_back(l.substr(7));
  // Two lines per expression, 800 in all; the comparison below indexes by that count, so a run cut
  // short must stop here.
  ASSERT_EQ(logs.size(), 2u * kExpressions) << r.err;
  std::ifstream src(dir / "folding.kx");
  std::vector<std::string> source;
  for (std::string l; std::getline(src, l);)
    if (l.rfind("DebugLog", 0) == 0) source.push_back(l);
  for (int i = 0; i < kExpressions; ++i)
    EXPECT_EQ(logs[2 * i], logs[2 * i + 1]) << source[2 * i] << "\n" << source[2 * i + 1];
  // Every string the expressions made was released: only the string variables' own remain.
  size_t stringVars = 0;
  // A string variable's name holds the one $ on its setup line, and no literal has any, so
  // counting the signs counts the variables.
  for (char c : g.setup()) stringVars += c == '$';
  // The line end in the pattern keeps 12 from matching 123.
  EXPECT_NE(r.err.find("Active strings:" + std::to_string(stringVars) + "\n"), std::string::npos)
      << r.err.substr(r.err.find("Active strings"), 40);
}

}  // namespace
