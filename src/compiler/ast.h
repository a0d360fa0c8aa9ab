// The typed syntax tree: what the parser builds from the program's text, and what the semantic
// pass annotates (each expression's type, each name's symbol) for the back end and the
// language server. Nodes own their children; a node's kind says which struct it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/source.h"

namespace kxc {

struct Symbol;    // a declared thing a name resolves to (semantic pass)
struct TypeDecl;  // a custom type's declaration

// ---------------------------------------------------------------------------------------------
// Names, tags and types

// The type a name's tag states: none, `%`, `#`, `$` or `.Type`.
enum class TagKind : uint8_t { None, Int, Float, String, Object };

struct Tag {
  TagKind kind = TagKind::None;
  std::string typeName;  // for Object: the type's name as written
  SourceLoc loc;         // where the tag character stands (invalid when there is none)
};

// The tag as written after a name: "", "%", "#", "$" or ".Type".
inline std::string tagText(const Tag& tag) {
  switch (tag.kind) {
    case TagKind::Int:
      return "%";
    case TagKind::Float:
      return "#";
    case TagKind::String:
      return "$";
    case TagKind::Object:
      return "." + tag.typeName;
    case TagKind::None:
      break;
  }
  return "";
}

// A name as written, with its tag. Names are case-insensitive: `key` is the lower-cased text
// that every lookup uses; `text` keeps the spelling for messages.
struct Name {
  std::string text;
  std::string key;
  SourceRange range;  // the name itself, without its tag
  Tag tag;
};

// A value's type after the semantic pass. `Error` marks an expression already reported, so that
// one mistake gives one message.
enum class BaseType : uint8_t { Error, Void, Int, Float, String, Object, Null };

struct Type {
  BaseType base = BaseType::Error;
  const TypeDecl* custom = nullptr;  // for Object
  bool operator==(const Type&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Expressions

enum class ExprKind : uint8_t {
  IntLit,     // 42, $FF, %101, True, False
  FloatLit,   // 1.5, Pi
  StringLit,  // "text"
  NullLit,    // Null
  Name,       // a variable, a constant, or a command called without arguments
  Call,       // name(args): function, command, array element or built-in function
  Field,      // object\field
  Unary,      // - + ~ Not
  Binary,     // arithmetic, comparison, logic
  New,        // New Type
  TypeList,   // First Type, Last Type
  Neighbour,  // After e, Before e
};

struct Expr {
  ExprKind kind;
  SourceRange range;
  Type type;  // set by the semantic pass
  explicit Expr(ExprKind k) : kind(k) {}
  virtual ~Expr() = default;
  template <class T>
  T& as() {
    return static_cast<T&>(*this);
  }
  template <class T>
  const T& as() const {
    return static_cast<const T&>(*this);
  }
};
using ExprPtr = std::unique_ptr<Expr>;

struct IntLitExpr : Expr {
  int32_t value = 0;
  IntLitExpr() : Expr(ExprKind::IntLit) {}
};
struct FloatLitExpr : Expr {
  float value = 0;
  FloatLitExpr() : Expr(ExprKind::FloatLit) {}
};
struct StringLitExpr : Expr {
  std::string value;  // the bytes between the quotes
  StringLitExpr() : Expr(ExprKind::StringLit) {}
};
struct NullLitExpr : Expr {
  NullLitExpr() : Expr(ExprKind::NullLit) {}
};

struct NameExpr : Expr {
  Name name;
  Symbol* symbol = nullptr;  // set by the semantic pass
  NameExpr() : Expr(ExprKind::Name) {}
};

// What a call-shaped expression turned out to be (semantic pass).
enum class CallKind : uint8_t { Unresolved, Function, Command, Array, Builtin };

struct CallExpr : Expr {
  Name name;
  std::vector<ExprPtr> args;
  bool parens = false;  // arguments written inside parentheses
  SourceLoc openParen;  // where '(' stands, when parens
  CallKind callKind = CallKind::Unresolved;
  Symbol* symbol = nullptr;  // the function, command, array or built-in
  CallExpr() : Expr(ExprKind::Call) {}
};

struct FieldExpr : Expr {
  ExprPtr object;
  Name field;
  const TypeDecl* owner = nullptr;  // the object's type (semantic pass)
  int fieldIndex = -1;              // index in owner's fields (semantic pass)
  FieldExpr() : Expr(ExprKind::Field) {}
};

enum class UnaryOp : uint8_t { Neg, Plus, BitNot, Not };

struct UnaryExpr : Expr {
  UnaryOp op;
  SourceLoc opLoc;
  ExprPtr operand;
  UnaryExpr() : Expr(ExprKind::Unary) {}
};

enum class BinaryOp : uint8_t {
  Pow,
  Mul,
  Div,
  Mod,
  Shl,
  Shr,
  Sar,
  Add,
  Sub,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  And,
  Or,
  Xor,
};

struct BinaryExpr : Expr {
  BinaryOp op;
  SourceLoc opLoc;
  ExprPtr lhs, rhs;
  BinaryExpr() : Expr(ExprKind::Binary) {}
};

struct NewExpr : Expr {
  Name typeName;
  const TypeDecl* decl = nullptr;
  NewExpr() : Expr(ExprKind::New) {}
};

struct TypeListExpr : Expr {
  bool last = false;  // First (false) or Last (true)
  Name typeName;
  const TypeDecl* decl = nullptr;
  TypeListExpr() : Expr(ExprKind::TypeList) {}
};

struct NeighbourExpr : Expr {
  bool before = false;  // After (false) or Before (true)
  ExprPtr object;
  NeighbourExpr() : Expr(ExprKind::Neighbour) {}
};

// ---------------------------------------------------------------------------------------------
// Statements

enum class StmtKind : uint8_t {
  Assign,
  Call,
  If,
  While,
  Repeat,
  For,
  ForEach,
  Exit,
  Select,
  Goto,
  Gosub,
  Return,
  End,
  Data,
  Read,
  Restore,
  Label,
  Local,
  Global,
  Const,
  Dim,
  Delete,
  DeleteEach,
  Insert,
  Include,
  Type,
  Function,
};

struct Stmt {
  StmtKind kind;
  SourceRange range;
  explicit Stmt(StmtKind k) : kind(k) {}
  virtual ~Stmt() = default;
  template <class T>
  T& as() {
    return static_cast<T&>(*this);
  }
  template <class T>
  const T& as() const {
    return static_cast<const T&>(*this);
  }
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct AssignStmt : Stmt {
  ExprPtr target;  // NameExpr, CallExpr (array element) or FieldExpr
  ExprPtr value;
  AssignStmt() : Stmt(StmtKind::Assign) {}
};

// A command or function called as a statement, with or without parentheses.
struct CallStmt : Stmt {
  std::unique_ptr<CallExpr> call;
  CallStmt() : Stmt(StmtKind::Call) {}
};

struct ElseIf {
  SourceLoc loc;
  ExprPtr cond;
  Block body;
};

struct IfStmt : Stmt {
  ExprPtr cond;
  Block then;
  std::vector<ElseIf> elseIfs;
  Block otherwise;
  bool hasElse = false;
  bool singleLine = false;
  IfStmt() : Stmt(StmtKind::If) {}
};

struct WhileStmt : Stmt {
  ExprPtr cond;
  Block body;
  WhileStmt() : Stmt(StmtKind::While) {}
};

struct RepeatStmt : Stmt {
  Block body;
  ExprPtr until;  // null for Forever
  RepeatStmt() : Stmt(StmtKind::Repeat) {}
};

struct ForStmt : Stmt {
  std::unique_ptr<NameExpr> var;
  ExprPtr first, last;
  ExprPtr step;  // null when absent (1)
  Block body;
  ForStmt() : Stmt(StmtKind::For) {}
};

struct ForEachStmt : Stmt {
  std::unique_ptr<NameExpr> var;  // its tag may name the type (e.Enemy)
  Name typeName;                  // after Each
  const TypeDecl* decl = nullptr;
  Block body;
  ForEachStmt() : Stmt(StmtKind::ForEach) {}
};

struct ExitStmt : Stmt {
  ExitStmt() : Stmt(StmtKind::Exit) {}
};

struct Case {
  SourceLoc loc;
  std::vector<ExprPtr> values;
  Block body;
};

struct SelectStmt : Stmt {
  ExprPtr subject;
  std::vector<Case> cases;
  Block otherwise;  // Default
  bool hasDefault = false;
  SourceLoc defaultLoc;
  SelectStmt() : Stmt(StmtKind::Select) {}
};

struct GotoStmt : Stmt {  // also Gosub (kind says which)
  Name label;
  Symbol* target = nullptr;
  explicit GotoStmt(StmtKind k) : Stmt(k) {}
};

struct ReturnStmt : Stmt {
  ExprPtr value;  // may be null
  ReturnStmt() : Stmt(StmtKind::Return) {}
};

struct EndStmt : Stmt {
  EndStmt() : Stmt(StmtKind::End) {}
};

struct DataStmt : Stmt {
  std::vector<ExprPtr> items;  // literals, negated literals, constants
  DataStmt() : Stmt(StmtKind::Data) {}
};

struct ReadStmt : Stmt {
  std::vector<ExprPtr> targets;  // NameExpr, CallExpr (array element) or FieldExpr
  ReadStmt() : Stmt(StmtKind::Read) {}
};

struct RestoreStmt : Stmt {
  bool hasLabel = false;
  Name label;
  Symbol* target = nullptr;
  RestoreStmt() : Stmt(StmtKind::Restore) {}
};

struct LabelStmt : Stmt {
  Name name;  // written .name
  Symbol* symbol = nullptr;
  LabelStmt() : Stmt(StmtKind::Label) {}
};

struct VarDecl {
  Name name;
  ExprPtr init;  // may be null
  Symbol* symbol = nullptr;
};

// Local, Global and Const (kind says which).
struct DeclStmt : Stmt {
  std::vector<VarDecl> vars;
  explicit DeclStmt(StmtKind k) : Stmt(k) {}
};

struct DimDecl {
  Name name;
  std::vector<ExprPtr> bounds;
  Symbol* symbol = nullptr;
};

struct DimStmt : Stmt {
  std::vector<DimDecl> arrays;
  DimStmt() : Stmt(StmtKind::Dim) {}
};

struct DeleteStmt : Stmt {
  ExprPtr object;
  DeleteStmt() : Stmt(StmtKind::Delete) {}
};

struct DeleteEachStmt : Stmt {
  Name typeName;
  const TypeDecl* decl = nullptr;
  DeleteEachStmt() : Stmt(StmtKind::DeleteEach) {}
};

struct InsertStmt : Stmt {
  ExprPtr object;
  bool before = false;
  ExprPtr target;
  InsertStmt() : Stmt(StmtKind::Insert) {}
};

// Include "file": the included file's statements, parsed in its place. A file included a second
// time has `again` set and an empty body.
struct IncludeStmt : Stmt {
  std::string path;       // as written
  SourceRange pathRange;  // the string literal
  FileId file = 0;        // valid when loaded
  bool loaded = false;
  bool again = false;
  Block body;
  IncludeStmt() : Stmt(StmtKind::Include) {}
};

struct FieldDecl {
  Name name;
};

struct TypeDecl : Stmt {
  Name name;
  std::vector<FieldDecl> fields;
  Symbol* symbol = nullptr;
  TypeDecl() : Stmt(StmtKind::Type) {}
};

struct Param {
  Name name;
  ExprPtr defaultValue;  // a constant expression, or null
  Symbol* symbol = nullptr;
};

struct FunctionDecl : Stmt {
  Name name;  // its tag is the result type
  std::vector<Param> params;
  Block body;
  SourceLoc endLoc;  // where End Function stands
  Symbol* symbol = nullptr;
  FunctionDecl() : Stmt(StmtKind::Function) {}
};

// A whole program: the main file's statements, with included files nested in their Include.
struct Program {
  FileId mainFile = 0;
  Block statements;
};

}  // namespace kxc
