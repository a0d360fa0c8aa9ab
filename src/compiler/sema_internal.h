// The semantic pass's own parts: the analyser that walks the tree (declarations in sema.cpp,
// expressions and calls in sema_expr.cpp, statements in sema_stmt.cpp) and the constant
// arithmetic it folds with (sema_fold.cpp), which follows the runtime's rules bit for bit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/sema.h"
#include "language/number_text.h"

namespace kxc::sema {

// ---------------------------------------------------------------------------------------------
// Constant arithmetic (sema_fold.cpp)

std::string lower(std::string_view s);

// Float to integer as compiled code converts: to nearest, halves to even; a value outside the
// integer range (or NaN) gives the processor's answer, -2147483648.
int32_t floatToInt(float x);
// The runtime's text forms of numbers, its text-to-number rules and its text comparison: the
// runtime's own source, compiled into the compiler too.
using kx::compareText;
using kx::floatToText;
using kx::intToText;
using kx::textToFloat;
using kx::textToInt;

// What went wrong in a fold that cannot give a value.
enum class FoldError { None, DivideByZero, DivideOverflow, NotFoldable };

// The value converted to an integer, a float or a text by the language's conversions.
int32_t constToInt(const ConstValue& v);
float constToFloat(const ConstValue& v);
std::string constToText(const ConstValue& v);
bool constTruth(const ConstValue& v);
ConstValue convertConst(const ConstValue& v, BaseType to);

std::optional<ConstValue> foldUnary(UnaryOp op, const ConstValue& v);
std::optional<ConstValue> foldBinary(BinaryOp op, const ConstValue& a, const ConstValue& b,
                                     FoldError& error);
std::optional<ConstValue> foldBuiltin(Builtin b, const ConstValue& v);

// The literal node that stands for a value, and the value a literal holds.
ExprPtr makeLiteral(const ConstValue& v, SourceRange range);
std::optional<ConstValue> literalValue(const Expr& e);
BaseType constType(const ConstValue& v);

// Edit distance with adjacent transpositions, for "did you mean" suggestions.
size_t editDistance(std::string_view a, std::string_view b);
// Whether a name at distance `d` from `key` is near enough to suggest.
bool nearEnough(std::string_view key, size_t d);

// ---------------------------------------------------------------------------------------------
// The analyser

// Where a node starts; a node the parser could not build (null) has no position.
template <class T>
SourceLoc locOf(const std::unique_ptr<T>& node) {
  return node ? node->range.begin : SourceLoc{};
}

// A scope: the main program or one function, with its variables and labels.
struct Scope {
  FunctionDecl* fn = nullptr;  // null: the main program
  Symbol* fnSym = nullptr;
  std::unordered_map<std::string, Symbol*> vars;    // locals and parameters
  std::unordered_map<std::string, Symbol*> labels;  // for Goto and Gosub
  std::unordered_set<std::string> reported;         // unknown names already reported here
  std::vector<Symbol*> implicitOrder;               // implicit locals, in order of appearance
  int loopDepth = 0;
};

// A parameter as calls are checked against it, from a command or a function.
struct ParamSpec {
  std::string name;  // with its tag, as the signature shows it
  Type type;
  bool hasDefault = false;
};

class Analyzer {
 public:
  Analyzer(Program& program, const CommandTable& commands, const SourceManager& sources,
           Diagnostics& diags);
  Analysis run();

 private:
  // Declarations (sema.cpp)
  void collect(Block& block, Scope& scope, bool topLevel);
  void declareType(TypeDecl& t);
  void declareTypeFields(TypeDecl& t);
  void declareConst(VarDecl& v);
  void evaluateConst(Symbol& c);
  void declareFunction(FunctionDecl& f);
  void declareGlobal(VarDecl& v);
  void declareArray(DimDecl& d);
  void collectData(DataStmt& d);
  void warnUnassigned(Scope& scope);

  // Names and types
  Type typeOfTag(const Tag& tag, bool report);
  Type typeByName(const std::string& text, SourceLoc at, bool report);
  Type declaredType(const Name& name);  // the tag's type, integer when there is none
  bool tagMatches(const Tag& tag, Type t) const;
  std::string withTag(const Name& n) const { return n.text + tagText(n.tag); }
  std::string describe(Type t) const;
  std::string describeMany(Type t) const;  // "integers", "objects of type Enemy"
  std::string where(SourceLoc decl, SourceLoc use) const;
  Symbol& newSymbol(SymbolKind kind, const Name& name, Type type);
  Symbol* newLocal(Scope& scope, const Name& name, Type type, bool implicit);
  Symbol* findVar(Scope& scope, const std::string& key);
  Symbol* commandSymbol(const CommandInfo& info);
  bool checkVarTag(Symbol& sym, const Name& use);
  bool reportOnce(Scope& scope, const std::string& what);
  std::string suggestCall(const std::string& key);
  std::string suggestVar(Scope& scope, const Symbol& sym);
  const TypeDecl* findType(const std::string& key);

  // Expressions (sema_expr.cpp)
  Type expr(ExprPtr& e, Scope& scope);
  Type nameExpr(ExprPtr& e, Scope& scope);
  Type callExpr(ExprPtr& e, Scope& scope, bool asStatement);
  Type arrayElement(CallExpr& c, Symbol& array, Scope& scope);
  Type fieldExpr(FieldExpr& f, Scope& scope);
  Type unaryExpr(ExprPtr& e, Scope& scope);
  Type binaryExpr(ExprPtr& e, Scope& scope);
  Type builtinCall(CallExpr& c, Symbol& sym, Scope& scope);
  // `signature` is made only for a message.
  bool checkArgs(CallExpr& c, const std::string& what, const std::vector<ParamSpec>& params,
                 const std::function<std::string()>& signature, Scope& scope);
  bool checkResultTag(const Name& name, Type result);
  // Checks that a value of type `from` may stand where `to` is expected; reports otherwise.
  bool convertible(Type from, Type to, SourceLoc loc, const std::string& place);
  void condition(ExprPtr& e, Scope& scope);
  void tryFold(ExprPtr& e);
  // A constant expression: folded to a literal of type `to` (Error when it is not constant).
  bool constExpr(ExprPtr& e, Type to, const std::string& what);
  std::string functionSignature(const Symbol& fn) const;
  // The text of a range on one line, as written (empty when it spans lines).
  std::string sourceText(SourceRange r) const;

  // Statements (sema_stmt.cpp)
  void block(Block& b, Scope& scope);
  void stmt(Stmt& s, Scope& scope);
  Type target(ExprPtr& e, Scope& scope, std::string& place);
  bool comparable(Type a, Type b, SourceLoc loc, const std::string& what);
  Symbol* writeVar(NameExpr& n, Scope& scope);
  void localDecl(DeclStmt& d, Scope& scope);
  void forStmt(ForStmt& f, Scope& scope);
  void forEachStmt(ForEachStmt& f, Scope& scope);
  void selectStmt(SelectStmt& s, Scope& scope);
  void dimStmt(DimStmt& d, Scope& scope);
  void jumpStmt(GotoStmt& g, Scope& scope);
  void restoreStmt(RestoreStmt& r, Scope& scope);
  std::string nearestLabel(const std::unordered_map<std::string, Symbol*>& labels,
                           const std::string& key) const;
  void objectOperand(ExprPtr& e, Scope& scope, const char* what);

  Program& program_;
  const CommandTable& commands_;
  const SourceManager& sources_;
  Diagnostics& diags_;
  Analysis an_;

  Scope main_;
  std::unordered_map<const FunctionDecl*, Scope> fnScopes_;
  std::vector<FunctionDecl*> functionOrder_;
  std::vector<TypeDecl*> typeOrder_;
  std::vector<VarDecl*> constOrder_;
  std::vector<std::pair<VarDecl*, bool>> topVarOrder_;  // Globals and Consts (true), in order
  std::vector<DimDecl*> dimOrder_;
  std::vector<DataStmt*> dataOrder_;
  size_t dataItems_ = 0;  // Data items gathered so far, in source order

  // The top-level name spaces, by lower-case key.
  std::unordered_map<std::string, Symbol*> topVars_;  // globals and constants
  std::unordered_map<std::string, Symbol*> functions_;
  std::unordered_map<std::string, Symbol*> types_;
  std::unordered_map<std::string, Symbol*> arrays_;
  std::unordered_map<std::string, Symbol*> builtins_;
  std::unordered_map<std::string, Symbol*> commandSyms_;
  std::unordered_multimap<std::string, Symbol*> allLabels_;
  std::unordered_map<const Symbol*, VarDecl*> constDecls_;
  std::unordered_map<const Symbol*, int> constState_;  // 1 evaluating, 2 done
  std::unordered_set<const Symbol*> dimmed_;           // arrays a main-program Dim has reached
  bool mainLabelSeen_ = false;                    // the main program's analysis has passed a label
  std::unordered_set<std::string> unknownTypes_;  // reported once for the whole program

  // The parse already failed: what a lost statement may have declared is not reported missing.
  bool partial_ = false;
  bool constOnly_ = false;  // analysing a constant expression: only constants may be named
  Scope* current_ = nullptr;
};

}  // namespace kxc::sema
