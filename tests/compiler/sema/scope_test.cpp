// Scopes and names: implicit locals of the main program and of functions, Globals seen from
// functions unless a Local hides them, tags fixing a variable's type, commands as names, and
// the symbols and symbol names the back end receives.
#include <gtest/gtest.h>

#include <algorithm>

#include "sema_support.h"

namespace kxc::test {
namespace {

// Needs an expression of kind Name. The result refers into the tree, so the compiled program must
// outlive it.
const NameExpr& nameOf(const Expr& e) {
  return e.as<NameExpr>();
}

TEST(SemaScopes, MainProgramLocalsAreNotTheFunctionsAndGlobalsAreShared) {
  // score appears in the main program and in Show without a declaration, which must give two
  // separate variables; lives is declared Global and must be one symbol in both.
  auto c = compile(
      "Global lives = 3\nscore = 10\nFunction Show()\n  score = lives\n  Return score\nEnd "
      "Function\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const Symbol* mainScore = c->var("score");
  // With a second argument, var looks a name up among those of that function; without it, the main
  // program is meant.
  const Symbol* fnScore = c->var("score", "Show");
  ASSERT_NE(mainScore, nullptr);
  ASSERT_NE(fnScore, nullptr);
  EXPECT_NE(mainScore, fnScore);
  EXPECT_EQ(mainScore->kind, SymbolKind::Local);
  // A null scope marks a symbol of the main program, while a function's symbol points to its
  // FunctionDecl.
  EXPECT_EQ(mainScore->scope, nullptr);
  EXPECT_TRUE(fnScore->implicit);
  EXPECT_EQ(fnScore->scope, c->function("Show")->function);
  // The function's `lives` is the Global itself.
  const auto& assign = c->statement(0, "Show").as<AssignStmt>();
  EXPECT_EQ(nameOf(*assign.value).symbol, c->var("lives"));
  EXPECT_EQ(nameOf(*assign.target).symbol, fnScore);
  EXPECT_EQ(c->var("lives")->kind, SymbolKind::Global);
  // Names for the back end: the module's symbol names, and unique C names for locals.
  EXPECT_EQ(c->var("lives")->cName, "_vlives");
  // Symbol names are in lower case behind a prefix for the kind: Show becomes _fshow, and a Global
  // gets _v. The tests below expect _t for types and _a for arrays.
  EXPECT_EQ(c->function("Show")->cName, "_fshow");
  EXPECT_NE(mainScore->cName, fnScore->cName);
  // lives is missing from mainLocals because it is a Global. The cast is needed since var hands
  // out a const pointer, while the list holds plain ones and vectors compare only with the same
  // element type.
  EXPECT_EQ(c->analysis.mainLocals, std::vector<Symbol*>{const_cast<Symbol*>(mainScore)});
}

TEST(SemaScopes, ALocalHidesTheGlobalInItsFunctionOnly) {
  auto c = compile(
      "Global speed# = 2\nFunction Slow#()\n  Local speed# = 1\n  Return speed\nEnd "
      "Function\nx# = speed\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(
      c->messages,
      (std::vector<std::string>{"3:9: warning: Local 'speed' hides the Global declared at 1:8"}));
  const Symbol* local = c->var("speed", "Slow");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->kind, SymbolKind::Local);
  // implicit is false because the Local line declares the variable, unlike one that comes into
  // being by its first use.
  EXPECT_FALSE(local->implicit);
  const auto& ret = c->statement(1, "Slow").as<ReturnStmt>();
  EXPECT_EQ(nameOf(*ret.value).symbol, local);
  // Global and Function are statements 0 and 1, so the assignment after the function is statement
  // 2. It must see the Global again, as the Local ended with Slow.
  const auto& mainUse = c->statement(2).as<AssignStmt>();
  EXPECT_EQ(nameOf(*mainUse.value).symbol, c->var("speed"));
  EXPECT_EQ(c->var("speed")->kind, SymbolKind::Global);
}

TEST(SemaScopes, AFunctionListsItsLocalsInOrderWithoutItsParameters) {
  // The four locals come into being in different ways: a by Local, b by a tagged assignment, e as
  // the loop variable, total by plain use. The expected list follows their first appearance in the
  // body, and steps and far must be in params alone.
  auto c = compile(
      "Type Enemy\nField x\nEnd Type\nFunction Walk(steps, far# = 2)\n  Local a = steps\n  b$ = "
      "\"x\"\n  For e.Enemy = Each Enemy\n    total = total + e\\x\n  Next\n  Return total + "
      "far\nEnd Function\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const Symbol* walk = c->function("Walk");
  std::vector<std::string> locals, params;
  for (const Symbol* s : walk->locals) locals.push_back(s->name.text);
  for (const Symbol* s : walk->params) params.push_back(s->name.text);
  EXPECT_EQ(locals, (std::vector<std::string>{"a", "b", "e", "total"}));
  EXPECT_EQ(params, (std::vector<std::string>{"steps", "far"}));
  EXPECT_EQ(walk->params[1]->type.base, BaseType::Float);
  EXPECT_EQ(walk->params[0]->kind, SymbolKind::Param);
  // total is read before it is first assigned, but it is assigned: no warning.
  EXPECT_TRUE(c->var("total", "Walk")->everAssigned);
}

TEST(SemaScopes, ATagFixesTheTypeForEveryLaterUse) {
  // Only the first use of each name carries a tag. Without memory of it, speed * 2 would go to an
  // Int variable, and name + 1 would not be a joining of texts.
  auto c = compile("speed# = 1.5\nspeed = speed * 2\nname$ = \"a\"\nname = name + 1\n");
  ASSERT_EQ(c->messages, std::vector<std::string>{});
  const Symbol* speed = c->var("speed");
  EXPECT_EQ(speed->type.base, BaseType::Float);
  const auto& twice = c->statement(1).as<AssignStmt>();
  // The untagged speed must be the same symbol as speed#, not a second variable with a similar
  // name.
  EXPECT_EQ(nameOf(*twice.target).symbol, speed);
  EXPECT_EQ(twice.value->type.base, BaseType::Float);
  const auto& join = c->statement(3).as<AssignStmt>();
  EXPECT_EQ(join.value->type.base, BaseType::String);
  EXPECT_EQ(c->var("name")->type.base, BaseType::String);
}

TEST(SemaScopes, AVariableMayTakeTheNameOfACommandWithArguments) {
  // Names ignore case, so line and Line are the same word, and its position decides: before "=" or
  // inside an expression it is the variable, at the head of a statement with arguments it is the
  // command.
  auto c = compile(
      "line = 3\nPrint line + 1\nLine 0, 0, line, line\nt = MilliSecs\nvwait = 2\nPrint "
      "vwait\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const Symbol* line = c->var("line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->kind, SymbolKind::Local);
  const auto& print = *c->statement(1).as<CallStmt>().call;
  EXPECT_EQ(print.callKind, CallKind::Command);
  // The first argument of Print is line + 1, and its left side must lead to the variable although
  // a command has that name.
  EXPECT_EQ(nameOf(*print.args[0]->as<BinaryExpr>().lhs).symbol, line);
  const auto& draw = *c->statement(2).as<CallStmt>().call;
  EXPECT_EQ(draw.callKind, CallKind::Command);
  // Commands share the _f prefix with the program's own functions.
  EXPECT_EQ(draw.symbol->cName, "_fline");
  // A command without arguments, named without parentheses, is called.
  const Expr& now = *c->statement(3).as<AssignStmt>().value;
  // The source has just the bare name MilliSecs here; the pass must have turned it into a Call
  // node, or the back end would look for a variable.
  ASSERT_EQ(now.kind, ExprKind::Call);
  EXPECT_EQ(now.as<CallExpr>().callKind, CallKind::Command);
  EXPECT_EQ(now.as<CallExpr>().symbol->command->name, "MilliSecs");
  EXPECT_EQ(now.type.base, BaseType::Int);
  // VWait takes an argument, if only one with a default: once assigned, the name is a variable.
  const auto& wait = *c->statement(5).as<CallStmt>().call;
  EXPECT_EQ(nameOf(*wait.args[0]).symbol, c->var("vwait"));
}

TEST(SemaScopes, CallsMayLeaveOutWhatHasADefault) {
  // Area(3) leaves out h, which has the default 1, while Area(3, 4) gives both. An absence of
  // messages shows that the two forms pass the argument check.
  auto c = compile(
      "Function Area(w, h = 1)\n  Return w * h\nEnd Function\nGraphics 640, 480\na = Area(3)\n"
      "b = Area(3, 4)\nname$ = Input()\nt$ = Left$(name, 2) + Chr$(65) + Str$(a)\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const auto& graphics = *c->statement(1).as<CallStmt>().call;
  EXPECT_EQ(graphics.callKind, CallKind::Command);
  // The two arguments written in the source are the ones found in args.
  EXPECT_EQ(graphics.args.size(), 2u);
  const auto& area = c->statement(2).as<AssignStmt>().value->as<CallExpr>();
  EXPECT_EQ(area.callKind, CallKind::Function);
  EXPECT_EQ(area.symbol, c->function("Area"));
  // Statement 4 is name$ = Input(), a command called with empty parentheses, and its value must be
  // typed as a text.
  EXPECT_EQ(c->statement(4).as<AssignStmt>().value->type.base, BaseType::String);
}

TEST(SemaScopes, TypesAndFunctionsMayBeUsedBeforeTheirLinesInAnyFile) {
  // The main file uses Player and Hit before the Include that brings them in, so declarations must
  // be collected from the included file before any body is resolved. The type also refers to
  // itself through best.
  auto c = compile(
      "p.Player = New Player\np\\name = \"Ann\"\nHit p, 2\nInclude \"player.kx\"\n",
      {{"player.kx",
        "Type Player\n  Field name$, hits\n  Field best.Player\nEnd Type\nFunction Hit(who.Player, "
        "n)\n  who\\hits = who\\hits + n\n  who\\best = who\nEnd Function\n"}});
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const Symbol* p = c->var("p");
  ASSERT_EQ(p->type.base, BaseType::Object);
  EXPECT_EQ(p->type.custom->name.text, "Player");
  // Reaches the symbol by way of the declaration, which shows that the two are linked in this
  // direction as well.
  EXPECT_EQ(p->type.custom->symbol->cName, "_tplayer");
  const auto& field = c->statement(1).as<AssignStmt>().target->as<FieldExpr>();
  // Owner and type must be the same declaration object, compared by pointer.
  EXPECT_EQ(field.owner, p->type.custom);
  EXPECT_EQ(field.fieldIndex, 0);
  const auto& hits = c->statement(0, "Hit").as<AssignStmt>().target->as<FieldExpr>();
  // Fields are numbered across the type's Field lines in source order: name is 0 and hits 1.
  // Having no tag, hits is an Int.
  EXPECT_EQ(hits.fieldIndex, 1);
  EXPECT_EQ(hits.type.base, BaseType::Int);
}

TEST(SemaScopes, ObjectStatementsResolveTheirTypes) {
  // Uses the object statements together: a loop over a type, Delete in both forms, First, After,
  // Insert, and comparisons with Null and between objects. None of them may draw a message.
  auto c = compile(
      "Type Enemy\nField x\nEnd Type\nFor e.Enemy = Each Enemy\n  If e\\x < 0 Then Delete e\n"
      "Next\nDelete Each Enemy\nf.Enemy = First Enemy\ng.Enemy = After f\nInsert f Before g\n"
      "If f = Null Or f <> g Then End\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const auto& loop = c->statement(1).as<ForEachStmt>();
  ASSERT_NE(loop.decl, nullptr);
  EXPECT_EQ(loop.decl->name.text, "Enemy");
  EXPECT_EQ(loop.var->symbol, c->var("e"));
  EXPECT_EQ(loop.var->type.custom, loop.decl);
  EXPECT_EQ(c->statement(2).as<DeleteEachStmt>().decl, loop.decl);
  // After f names no type in the source, so its type has to come from f itself.
  EXPECT_EQ(c->statement(4).as<AssignStmt>().value->type.custom, loop.decl);
}

TEST(SemaScopes, LabelsAreLocalToTheirFunctionForGotoAndGosub) {
  // Two jumps in opposite directions: Gosub goes forward to a label not yet seen, Goto goes back
  // to one already passed. Both must resolve, so labels are gathered for a whole scope before
  // jumps are matched.
  auto c = compile(
      "Gosub setup\nEnd\n.setup\nx = 1\nReturn\nFunction Count()\n  n = 0\n.again\n  n = n + 1\n"
      "  If n < 3 Then Goto again\n  Return n\nEnd Function\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  const auto& gosub = c->statement(0).as<GotoStmt>();
  ASSERT_NE(gosub.target, nullptr);
  // setup belongs to the main program and has a null scope, while again has Count's declaration as
  // its scope. This is what keeps a jump inside its own function.
  EXPECT_EQ(gosub.target->scope, nullptr);
  EXPECT_EQ(gosub.target->name.range.begin.line, 3u);
  // The body of Count is n = 0, the label, n = n + 1 and then the If, which makes the If statement
  // 3; the Goto is the first statement of its Then block.
  const auto& jump = c->statement(3, "Count").as<IfStmt>().then[0]->as<GotoStmt>();
  ASSERT_NE(jump.target, nullptr);
  EXPECT_EQ(jump.target->scope, c->function("Count")->function);
  EXPECT_EQ(c->analysis.labels.size(), 2u);
}

TEST(SemaScopes, ADimInAFunctionRedimensionsTheMainProgramsArray) {
  // The Dim inside Reset has no tag and other bounds, yet must meet the same array: it stays a
  // String array with two dimensions, and the list of arrays holds one entry.
  auto c = compile(
      "Dim board$(8, 8)\nFunction Reset()\n  Dim board(4, 4)\n  board(0, 0) = \"x\"\nEnd "
      "Function\nboard$(1, 1) = \"o\"\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  ASSERT_EQ(c->analysis.arrays.size(), 1u);
  const Symbol* board = c->analysis.arrays[0];
  EXPECT_EQ(board->dims, 2);
  EXPECT_EQ(board->type.base, BaseType::String);
  EXPECT_EQ(board->cName, "_aboard");
  EXPECT_EQ(c->statement(0, "Reset").as<DimStmt>().arrays[0].symbol, board);
  const auto& element = c->statement(1, "Reset").as<AssignStmt>().target->as<CallExpr>();
  // An element has the syntax of a call, and callKind is what tells board(0, 0) apart from a
  // function named board.
  EXPECT_EQ(element.callKind, CallKind::Array);
  EXPECT_EQ(element.symbol, board);
}

TEST(SemaScopes, LoopVariablesReadTargetsAndParametersCountAsAssigned) {
  // i, a and b are given values by For and Read, not by an assignment, so reading them in Print
  // must not draw a warning. The parameter that is not used must pass without one too.
  auto c = compile(
      "For i = 1 To 3\nNext\nRead a$, b#\nData \"x\", 1.5\nFunction F(unused)\nEnd Function\n"
      "While KeyDown(1) = 0\n  Exit\nWend\nPrint i + a + b\n");
  ASSERT_EQ(c->parseMessages, "");
  EXPECT_EQ(c->messages, std::vector<std::string>{});
  // The tags in the Read line fix the types of its targets just as an assignment would.
  EXPECT_EQ(c->var("a")->type.base, BaseType::String);
  EXPECT_EQ(c->var("b")->type.base, BaseType::Float);
}

}  // namespace
}  // namespace kxc::test

namespace kxc::test {
namespace {

// Every use of a name is recorded where it stands, for find-references and rename.
TEST(SemaReferences, EveryUseOfANameIsRecordedAtItsPlace) {
  auto c = compile(
      "Type Ship\nField fuel\nEnd Type\nGlobal s.Ship = New Ship\ns\\fuel = Burn(s\\fuel)\n"
      "Function Burn(f)\n  Return f - 1\nEnd Function\n");
  ASSERT_EQ(c->messages, std::vector<std::string>{});
  // Reduces the references to pairs of line and column and sorts them, so that the checks do not
  // depend on the order in which the pass visits declarations and bodies.
  auto lines = [](const Symbol* sym) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const SourceRange& r : sym->references) out.emplace_back(r.begin.line, r.begin.col);
    std::sort(out.begin(), out.end());
    return out;
  };
  using P = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(lines(c->var("s")), (P{{4, 8}, {5, 1}, {5, 15}}));
  EXPECT_EQ(lines(c->function("Burn")), (P{{5, 10}, {6, 10}}));
  // Ship is recorded at its Type line, as the tag of s at 4:10 and after New at 4:21, so a name
  // used as a type counts like one used as a variable.
  EXPECT_EQ(lines(c->analysis.types[0]), (P{{1, 6}, {4, 10}, {4, 21}}));
  EXPECT_EQ(lines(c->analysis.types[0]->fields[0]), (P{{2, 7}, {5, 3}, {5, 17}}));
  EXPECT_EQ(lines(c->var("f", "Burn")), (P{{6, 15}, {7, 10}}));
}

}  // namespace
}  // namespace kxc::test
