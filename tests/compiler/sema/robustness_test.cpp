// The semantic pass on whole programs and on broken ones: a program without errors leaves a
// tree in which every expression has a type and every name its target, as the back end needs;
// mutated programs (fixed seeds, so a failure repeats) never crash the pass, and every message
// points into its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sema_support.h"

namespace kxc::test {
namespace {

namespace fs = std::filesystem;

// Reads the files of the sample directory as pairs of file name and text. Both tests below use it,
// one on the texts as they are and one as raw material for mutations.
std::vector<std::pair<std::string, std::string>> programs() {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(KX_SEMA_PROGRAMS_DIR))
    paths.push_back(entry.path());
  // directory_iterator gives entries in an unspecified order. Sorting fixes which program a
  // mutation round gets, without which a fixed seed would not repeat a failure.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    // Binary mode keeps line ends and other bytes as they are on disk, on platforms that would
    // translate them in text mode.
    std::ifstream in(path, std::ios::binary);
    out.emplace_back(path.filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return out;
}

// Everything the back end reads from an expression after a pass without errors.
void checkExpr(const Expr* e, const std::string& where) {
  // The ASSERT macros return from the current function only, so a caller carries on after a
  // failure in here; checkBlock looks for the failure and stops. A null expression counts as a
  // failure, and callers must test optional parts before passing them.
  ASSERT_NE(e, nullptr) << where;
  ASSERT_NE(e->type.base, BaseType::Error) << where << ":" << e->range.begin.line;
  switch (e->kind) {
    case ExprKind::Name: {
      const Symbol* s = e->as<NameExpr>().symbol;
      ASSERT_NE(s, nullptr) << where;
      // A Name left in the tree must stand for storage. Names of constants are not accepted here,
      // because folding replaces them by literals.
      ASSERT_TRUE(s->kind == SymbolKind::Global || s->kind == SymbolKind::Local ||
                  s->kind == SymbolKind::Param)
          << where << ": " << s->name.text;
      // The type is held twice, on the symbol and on the expression, and the two must agree.
      ASSERT_EQ(s->type, e->type) << where;
      break;
    }
    case ExprKind::Call: {
      const auto& c = e->as<CallExpr>();
      // Array elements are Call nodes as well, so this covers commands, functions and arrays
      // alike.
      ASSERT_NE(c.callKind, CallKind::Unresolved) << where;
      ASSERT_NE(c.symbol, nullptr) << where;
      for (const ExprPtr& a : c.args) checkExpr(a.get(), where);
      break;
    }
    case ExprKind::Field: {
      const auto& f = e->as<FieldExpr>();
      ASSERT_NE(f.owner, nullptr) << where;
      // The owner says which type declares the field and the index which of its fields is meant,
      // counted from 0; a negative index fails.
      ASSERT_GE(f.fieldIndex, 0) << where;
      checkExpr(f.object.get(), where);
      break;
    }
    case ExprKind::Unary:
      checkExpr(e->as<UnaryExpr>().operand.get(), where);
      break;
    case ExprKind::Binary:
      checkExpr(e->as<BinaryExpr>().lhs.get(), where);
      checkExpr(e->as<BinaryExpr>().rhs.get(), where);
      break;
    case ExprKind::New:
      ASSERT_NE(e->as<NewExpr>().decl, nullptr) << where;
      break;
    case ExprKind::TypeList:
      ASSERT_NE(e->as<TypeListExpr>().decl, nullptr) << where;
      break;
    case ExprKind::Neighbour:
      checkExpr(e->as<NeighbourExpr>().object.get(), where);
      break;
    // Kinds without a case, such as the literals, need no more than the type check at the top.
    default:
      break;
  }
}

// Declared ahead because statements contain blocks and blocks contain statements, so the two
// functions call each other.
void checkBlock(const Block& b, const std::string& where);

// Follows each statement kind below down to its expressions and nested blocks, and checks the
// links that belong to the statement itself, such as jump targets and type declarations.
void checkStmt(const Stmt& s, const std::string& where) {
  switch (s.kind) {
    case StmtKind::Assign:
      checkExpr(s.as<AssignStmt>().target.get(), where);
      checkExpr(s.as<AssignStmt>().value.get(), where);
      break;
    case StmtKind::Call:
      checkExpr(s.as<CallStmt>().call.get(), where);
      break;
    case StmtKind::If: {
      const auto& i = s.as<IfStmt>();
      checkExpr(i.cond.get(), where);
      checkBlock(i.then, where);
      for (const ElseIf& e : i.elseIfs) {
        checkExpr(e.cond.get(), where);
        checkBlock(e.body, where);
      }
      checkBlock(i.otherwise, where);
      break;
    }
    case StmtKind::While:
      checkExpr(s.as<WhileStmt>().cond.get(), where);
      checkBlock(s.as<WhileStmt>().body, where);
      break;
    case StmtKind::Repeat:
      checkBlock(s.as<RepeatStmt>().body, where);
      // A Repeat may have no condition, in which case until is null and must not reach checkExpr.
      if (s.as<RepeatStmt>().until) checkExpr(s.as<RepeatStmt>().until.get(), where);
      break;
    case StmtKind::For: {
      const auto& f = s.as<ForStmt>();
      checkExpr(f.var.get(), where);
      checkExpr(f.first.get(), where);
      checkExpr(f.last.get(), where);
      // A step that is present must already be a literal of the loop variable's type: for an Int
      // variable, Step -1.5 has to arrive as the Int -2.
      if (f.step) {
        ASSERT_TRUE(f.step->kind == ExprKind::IntLit || f.step->kind == ExprKind::FloatLit);
        ASSERT_EQ(f.step->type, f.var->type) << where;
      }
      checkBlock(f.body, where);
      break;
    }
    case StmtKind::ForEach: {
      const auto& f = s.as<ForEachStmt>();
      ASSERT_NE(f.decl, nullptr) << where;
      checkExpr(f.var.get(), where);
      // Compared as pointers: the loop variable must refer to the very declaration that the loop
      // runs over, not to one that merely looks the same.
      ASSERT_EQ(f.var->type.custom, f.decl) << where;
      checkBlock(f.body, where);
      break;
    }
    case StmtKind::Select: {
      const auto& sel = s.as<SelectStmt>();
      checkExpr(sel.subject.get(), where);
      for (const Case& c : sel.cases) {
        for (const ExprPtr& v : c.values) checkExpr(v.get(), where);
        checkBlock(c.body, where);
      }
      checkBlock(sel.otherwise, where);
      break;
    }
    case StmtKind::Goto:
    // Both jumps are stored as a GotoStmt, so one cast serves the two kinds.
    case StmtKind::Gosub:
      ASSERT_NE(s.as<GotoStmt>().target, nullptr) << where;
      break;
    case StmtKind::Restore:
      // Restore without a label is legal and has no target, so a null target is an error only when
      // a label was written.
      if (s.as<RestoreStmt>().hasLabel) {
        ASSERT_NE(s.as<RestoreStmt>().target, nullptr) << where;
      }
      break;
    case StmtKind::Return:
      if (s.as<ReturnStmt>().value) checkExpr(s.as<ReturnStmt>().value.get(), where);
      break;
    case StmtKind::Read:
      for (const ExprPtr& t : s.as<ReadStmt>().targets) checkExpr(t.get(), where);
      break;
    case StmtKind::Local:
    case StmtKind::Global:
      for (const VarDecl& v : s.as<DeclStmt>().vars) {
        ASSERT_NE(v.symbol, nullptr) << where;
        // A declaration without an initial value is fine, but its symbol is required either way.
        if (v.init) checkExpr(v.init.get(), where);
      }
      break;
    case StmtKind::Dim:
      for (const DimDecl& d : s.as<DimStmt>().arrays) {
        ASSERT_NE(d.symbol, nullptr) << where;
        for (const ExprPtr& b : d.bounds) checkExpr(b.get(), where);
      }
      break;
    case StmtKind::Delete:
      checkExpr(s.as<DeleteStmt>().object.get(), where);
      break;
    case StmtKind::DeleteEach:
      ASSERT_NE(s.as<DeleteEachStmt>().decl, nullptr) << where;
      break;
    case StmtKind::Insert:
      checkExpr(s.as<InsertStmt>().object.get(), where);
      checkExpr(s.as<InsertStmt>().target.get(), where);
      break;
    case StmtKind::Include:
      // The statements of an included file hang below the Include, so descending here brings them
      // into the check.
      checkBlock(s.as<IncludeStmt>().body, where);
      break;
    case StmtKind::Function:
      checkBlock(s.as<FunctionDecl>().body, where);
      break;
    default:
      break;
  }
}

void checkBlock(const Block& b, const std::string& where) {
  for (const StmtPtr& s : b) {
    ASSERT_NE(s, nullptr) << where;
    checkStmt(*s, where);
    // A fatal failure deeper down does not unwind the callers. Stopping here keeps one broken node
    // from setting off a run of follow-up failures.
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(SemaWholePrograms, LeaveEveryExpressionTypedAndEveryNameResolved) {
  for (const auto& [name, text] : programs()) {
    // The samples must compile without a single message, warnings included. A parse message ends
    // the whole test, while a semantic message is reported and the tree is still walked.
    auto c = compile(text);
    ASSERT_EQ(c->parseMessages, "") << name;
    EXPECT_EQ(c->messages, std::vector<std::string>{}) << name;
    checkBlock(c->program.statements, name);
  }
}

// Pieces that mutate inserts. The leading space keeps a keyword from merging with the name before
// it. Among the symbols are a lone quote, which can leave a text unclosed, a division by zero, the
// smallest 32-bit integer, and 1.5e40, which is beyond the range of single precision.
const char* const kWords[] = {
    " If ",    " Then ",  " Else ",  " EndIf",   " While ",    " Wend",
    " For ",   " To ",    " Next",   " Each ",   " Function ", " End Function",
    " Type ",  " Field ", " Local ", " Global ", " Const ",    " Dim ",
    " Return", " Exit",   " Goto ",  " Gosub ",  " Restore ",  " Read ",
    " Data ",  " New ",   " Null",   " Delete ", " Insert ",   " Before ",
    " After ", "\\",      ".",       "#",        "$",          "%",
    "(",       ")",       ",",       ":",        "\n",         " = ",
    " + ",     " / 0",    " Mod ",   "\"",       "0",          "-2147483648",
    "1.5e40",  " x",      " p\\x"};

// One random edit: a byte range cut, repeated or moved, or a keyword or symbol put in.
std::string mutate(const std::string& text, std::mt19937& rng) {
  std::string out = text;
  // Gives a number from 0 to n - 1, and 0 for n = 0, where n - 1 would wrap round to the largest
  // size_t. The sequence of calls decides what the generator yields next, so adding or reordering
  // a call changes the later mutations.
  auto pick = [&](size_t n) {
    return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
  };
  int edits = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < edits; ++i) {
    // The position may equal the size, which lets an insertion land at the very end.
    size_t at = pick(out.size() + 1);
    // The length is 0 to 23 bytes, cut to what is left: with 10 bytes, position 8 and a drawn 20,
    // it becomes 2. An empty range is possible and makes the cut, repeat or move do nothing.
    size_t len = std::min(out.size() - std::min(at, out.size()), pick(24));
    switch (pick(4)) {
      case 0:
        out.erase(at, len);
        break;
      case 1:
        out.insert(at, out.substr(at, len));
        break;
      case 2: {
        std::string piece = out.substr(at, len);
        out.erase(at, len);
        // The new position is drawn from the text after the cut. A position drawn from the longer
        // text could lie past the end, and insert would throw.
        out.insert(pick(out.size() + 1), piece);
        break;
      }
      default:
        out.insert(at, kWords[pick(std::size(kWords))]);
        break;
    }
  }
  return out;
}

TEST(SemaBrokenPrograms, NeverCrashAndPointEveryMessageIntoItsFile) {
  auto all = programs();
  // One generator serves all rounds, so the text of a round depends on the rounds before it; a
  // single round cannot be replayed by seeding afresh.
  std::mt19937 rng(2027);
  for (int round = 0; round < 3000; ++round) {
    // Takes the programs in turn, so with 5 of them round 5 is back at the first. The sample
    // directory must hold at least one file, or the modulo would divide by zero.
    const auto& [name, text] = all[static_cast<size_t>(round) % all.size()];
    std::string broken = mutate(text, rng);
    auto c = compile(broken);
    // Every message has a place inside the text.
    SourceManager& sources = c->sources;
    for (const std::string& m : c->messages) {
      // A message starts with its line number, as in "3:9: warning". Checking the first character
      // before stoul keeps a message without a place from ending the test with an exception; stoul
      // then stops at the colon.
      ASSERT_TRUE(!m.empty() && m[0] >= '1' && m[0] <= '9') << m << "\nin:\n" << broken;
      size_t line = std::stoul(m);
      ASSERT_GE(line, 1u) << m << "\nin:\n" << broken;
      // lineStarts has one entry per line of the main text, which makes its size the highest valid
      // line number.
      ASSERT_LE(line, sources.file(0).lineStarts.size()) << m << "\nin:\n" << broken;
    }
    // The tree is required to be complete only when neither pass found an error. Warnings do not
    // set this aside, so a mutated program with warnings is still walked.
    if (c->parseMessages.empty() && !c->hasErrors) checkBlock(c->program.statements, name);
    // checkBlock returns normally even after a fatal failure, so the loop has to ask. This also
    // prints the mutated text, which is not stored anywhere else.
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << "in:\n" << broken;
  }
}

}  // namespace
}  // namespace kxc::test
