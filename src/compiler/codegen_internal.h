// The C back end's own parts: the generator that walks the analysed tree (module layout and
// functions in codegen_c.cpp, expressions with their conversions, strings and objects in
// codegen_expr.cpp, statements in codegen_stmt.cpp).
//
// Generated code evaluates every expression left to right. Calls, and every string value, are
// placed in numbered temporaries in the order they are evaluated; a value read inline (a
// variable, a field) is captured in a temporary first when something evaluated after it could
// change it. A string value in flight is always a temporary that exactly one consuming call
// takes over; an object value is borrowed, except a function's result, which carries a
// reference that is released when the statement that used it ends.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compiler/ast.h"
#include "compiler/codegen_c.h"
#include "compiler/source.h"
#include "compiler/symbols.h"

namespace kxc::codegen {

// A value as C code: `code` is an expression of the C type of `type`. `stable` means that
// nothing evaluated later can change what it gives (a temporary or a constant).
struct Value {
  std::string code;
  BaseType type = BaseType::Error;
  bool stable = false;
};

// A C string literal holding the bytes of `text` (escaped so that any byte survives).
std::string cString(std::string_view text);
// C literals for the language's constants.
std::string intLiteral(int32_t v);
std::string floatLiteral(float v);
// The C type that holds a value of a base type.
const char* cType(BaseType t);
// The member of a word (union kxword) that holds a value of a base type: ".i", ".f", ".s", ".o".
const char* member(BaseType t);
// A state of the tree the semantic pass never leaves: a fault of the compiler's own.
[[noreturn]] void internal(const std::string& what);
// A C declaration of `name` holding a value of type `t`, with an initial value when `init` is set.
std::string declare(BaseType t, const std::string& name, const char* init);
// The type code of a field or array element (1 integer, 2 float, 3 string, 4 object).
int typeCode(BaseType t);

// How deep Gosubs may nest before "Stack overflow!" is raised.
inline constexpr int kGosubDepth = 4096;

class Generator {
 public:
  Generator(const Program& program, const Analysis& analysis, const SourceManager& sources,
            const CodegenOptions& options);
  std::string run();

 private:
  friend struct LoopScope;

  // ---- Module layout (codegen_c.cpp)
  void collectFunctions(const Block& block);
  void emitPrelude(std::string& out);
  void emitDeclarations(std::string& out);
  void emitMain();
  void emitFunction(const FunctionDecl& f);
  void placeHoisted();
  std::string stringConstant(std::string_view text);  // the name of a constant's C array
  std::string fileConstant(FileId file);
  std::string varName(const Symbol& s) const;
  std::string typeRef(const TypeDecl* t) const;  // &_tname
  std::string arrayRef(const Symbol& s) const;   // &_aname
  std::string labelName(const Symbol& s) const;

  // ---- Output
  void line(const std::string& text);  // one C line of the statement being generated
  void at(SourceLoc loc);              // the source position following lines belong to
  void statementHook(SourceLoc loc);   // #line, and the debug hook in debug builds
  std::string newTemp();
  std::string newLabel(const char* what);

  // ---- Expressions (codegen_expr.cpp)
  Value expr(const Expr& e);
  Value exprAs(const Expr& e, BaseType to);
  Value convert(Value v, BaseType to);
  Value materialize(Value v);
  std::string truth(const Expr& e);  // an int expression, non-zero when the condition holds
  std::string truthOf(Value v);
  // Evaluates operands left to right, converting each to its wanted type; an operand read
  // inline is captured when a later one emits code.
  std::vector<Value> operands(const std::vector<const Expr*>& exprs,
                              const std::vector<BaseType>& types);
  Value binary(const BinaryExpr& b);
  Value compare(BinaryOp op, Value a, Value b);
  Value unary(const UnaryExpr& u);
  Value call(const CallExpr& c, bool discard);
  Value commandCall(const CallExpr& c, const CommandInfo& info, bool discard);
  Value functionCall(const CallExpr& c, const Symbol& fn, bool discard);
  Value builtinCall(const CallExpr& c, Builtin b);
  Value defaultValue(const CommandParam& p);
  Value callResult(const std::string& callCode, BaseType result, bool discard);
  Value readVariable(const Symbol& s);
  Value readLvalue(const std::string& lvalue, BaseType type);
  std::string elementLvalue(const CallExpr& c, const Symbol& array);  // union kxword *
  std::string fieldLvalue(const FieldExpr& f);                        // union kxword
  std::string liveObject(const Value& v);  // raises "Object does not exist" when Null
  void releaseAfterStatement(const std::string& objectTemp);
  void flushPost();

  // ---- Statements (codegen_stmt.cpp)
  void block(const Block& b);
  void stmt(const Stmt& s);
  // Assigns `value` to `target`, or, with no value, the next data item (Read).
  void assign(const Expr& target, const Expr* value);
  void store(const Expr& target, Value v);
  void storeTo(const std::string& lvalue, BaseType type, Value v);
  void ifStmt(const IfStmt& s);
  void whileStmt(const WhileStmt& s);
  void repeatStmt(const RepeatStmt& s);
  void forStmt(const ForStmt& s);
  void forEachStmt(const ForEachStmt& s);
  void selectStmt(const SelectStmt& s);
  void returnStmt(const ReturnStmt& s);
  void gosubStmt(const GotoStmt& s);
  void dimStmt(const DimStmt& s);
  void readStmt(const ReadStmt& s);

  const Program& program_;
  const Analysis& analysis_;
  const SourceManager& sources_;
  CodegenOptions options_;

  std::vector<const FunctionDecl*> functions_;
  std::map<std::string, std::string> strings_;  // text -> C name
  std::string stringDefs_;
  std::map<FileId, std::string> files_;

  // The function being generated (null: the main program), its body and its counters.
  const FunctionDecl* fn_ = nullptr;
  const Symbol* fnSym_ = nullptr;
  std::string body_;
  int temps_ = 0;
  int lastVars_ = 0;
  std::string hoisted_;  // declarations placed at the top of the function being generated
  static constexpr const char* kHoistMark = "/* kx: hoisted declarations */";
  int indent_ = 0;
  int labels_ = 0;
  std::vector<std::string> post_;          // object temporaries released at the statement's end
  std::vector<std::string> loopExits_;     // labels that Exit jumps to, innermost last
  std::vector<std::string> gosubReturns_;  // main program: the label after each Gosub
  bool usesGosub_ = false;

  // Where the C lines being written come from, for #line.
  SourceLoc loc_;
  FileId lineFile_ = ~0u;
  uint32_t nextLine_ = 0;  // the line gcc gives the next C line
};

}  // namespace kxc::codegen
