// What the semantic pass knows about every declared thing: globals, locals, constants, arrays,
// functions, types, fields, labels, and the commands and built-ins a name can call. The back
// end and the language server read it; nothing here changes after the pass.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "compiler/ast.h"
#include "compiler/commands.h"

namespace kxc {

// What the tree holds after the semantic pass, for the back end (when there was no error):
//
// Names and calls
// - A NameExpr's symbol is a Global, Local or Param. A reference to a Const has been replaced
//   by its literal, so Const symbols never reach the back end. A command named without
//   parentheses or arguments (`t = MilliSecs`) has been replaced by a CallExpr with no
//   arguments (callKind Command).
// - A CallExpr's callKind says what it calls: Array (symbol is the Array, args are the
//   indices), Function, Command (symbol->command, cName is the link name) or Builtin
//   (symbol->builtin). `args` holds only what the program wrote: for the parameters left out
//   at the end, a command's come from CommandParam::defaultText, a function's from
//   Param::defaultValue, which is a literal of the parameter's own type (IntLit, FloatLit,
//   StringLit, or NullLit for an object parameter).
// - A CallStmt may call a command with or without a result (a result is discarded), a
//   function, or a built-in (never folded there).
//
// Types and conversions
// - Every Expr::type is set; no conversion node is inserted. Wherever a value meets a place of
//   another type (assignment, Local/Global initialiser, argument, index (integer), Dim bound
//   (integer), For's first and last (the variable's type), Return (the function's result
//   type), Read target) the back end converts by the language's rules: int to float nearest,
//   float to int to nearest with halves to even, numbers to and from text through the
//   runtime's _kxStr* helpers. Object places only ever receive the same type or Null.
// - Unary: Neg and Plus keep the operand's type (integer or float); BitNot converts a float
//   operand to integer; Not takes any condition and gives an integer.
// - Binary: the result type states the operation for + - * / Mod (String: join, the other
//   side converted to text; Float: both sides as floats; Int: 32-bit wrapping integers). Pow
//   is always Float (_kxFPow). Shl, Shr, Sar: integers, a float side rounded; the folding
//   assumes the processor's shift count modulo 32. And, Or, Xor: integer bitwise, a float side
//   rounded, a string or object side counting as its truth value (1 or 0).
// - Comparisons give Int; what they compare follows from the operand types: a String on
//   either side compares texts (_kxStrCompare, the other side converted to text); else a Float
//   on either side compares floats; else an Object or Null on both sides compares references
//   (= and <> only); else integers.
// - Conditions (If, ElseIf, While, Until, Not, And...) may be Int, Float, String, Object or
//   Null: true when non-zero, non-empty, not Null.
// - Select: each Case value is compared with the subject by the rules of `=`.
//
// Statements
// - For: `var` is a NameExpr whose symbol is an integer or float variable; `step`, when
//   present, is a literal already in the variable's type (absent: 1).
// - For Each: `var`'s symbol is an object variable of `decl`'s type.
// - Dim: DimDecl::symbol is the Array (also for a re-dimensioning Dim inside a function).
// - Goto/Gosub: GotoStmt::target is a Label of the same function or of the main program.
//   Restore: RestoreStmt::target is a Label anywhere; its dataIndex is the index into
//   Analysis::data of the first item after it.
// - Local/Global: VarDecl::symbol is the variable (null after a reported duplicate).
//
// Symbol names (cName): globals `_v<name>`, functions `_f<name>`, types `_t<name>`, arrays
// `_a<name>` (the lower-case name in each case); locals `l_<name>` in functions and
// `m_<name>` in the main program, parameters `p_<name>`, labels `lbl_<name>`, fields
// `f_<name>`: unique within their function or type, free to be C locals or static data.
// A function's `locals` lists its Locals, implicit locals and For Each variables (parameters
// excluded); the main program's are Analysis::mainLocals.
//
// What the back end does with it, where the tree leaves a choice (notes for the front end):
// - Gosub inside a function jumps like Goto, since Return there leaves the function; the pass
//   may want to warn about it. Return in the main program with no Gosub pending raises the
//   runtime error "Return without Gosub"; Gosubs nested 4096 deep raise "Stack overflow!".
// - A label whose name is a keyword is taken where it is defined (`.last`, `.forever`) but
//   cannot be named by Restore, Goto or Gosub (`Restore last`: "expected a label name"); one
//   of the two should change.
// - The back end's own C names: globals `_v<key>`, functions `_f<key>`, types `_t<key>`,
//   arrays `_a<key>`, locals and parameters `l_<key>` (object parameters arrive as `a_<key>`),
//   labels `L_<key>`; Symbol::cName is not read.

enum class SymbolKind : uint8_t {
  Global,    // Global, visible in the main program and every function
  Local,     // Local or implicit local of a function or of the main program
  Param,     // a function's parameter
  Const,     // Const: folded away, never reaches the back end
  Array,     // Dim
  Function,  // Function
  Type,      // Type
  Field,     // a field of a Type
  Label,     // .name
  Command,   // a command of the runtime's registry
  Builtin,   // Int, Float, Str, Abs, Sgn
};

enum class Builtin : uint8_t { None, Int, Float, Str, Abs, Sgn };

// A constant's value after folding.
using ConstValue = std::variant<int32_t, float, std::string>;

struct Symbol {
  SymbolKind kind;
  Name name;                  // the declaring (or first) occurrence
  Type type;                  // variables, params, consts, fields: their type; functions: result;
                              // arrays: the element type
  bool implicit = false;      // a local made by its first use
  bool everAssigned = false;  // for the "only ever read" warning
  FunctionDecl* scope = nullptr;  // owning function of a Local/Param/Label (null: main program)

  ConstValue value;                      // Const
  int dims = 0;                          // Array: number of dimensions
  FunctionDecl* function = nullptr;      // Function
  std::vector<Symbol*> params;           // Function: its parameters in order
  std::vector<Symbol*> locals;           // Function: every local (declared or implicit), params
                                         // excluded, in order of first appearance
  TypeDecl* typeDecl = nullptr;          // Type; for Field: the owning type
  std::vector<Symbol*> fields;           // Type: its fields in declaration order
  int fieldIndex = -1;                   // Field
  int dataIndex = 0;                     // Label: index of the first Data item after it
  const CommandInfo* command = nullptr;  // Command
  Builtin builtin = Builtin::None;       // Builtin

  std::vector<SourceRange> references;  // every use, for find-references and rename
  std::string cName;                    // the identifier the back end uses for it
};

// One item of the program's Data list, in source order across the included files.
struct DataItem {
  ConstValue value;
  SourceLoc loc;
};

struct Analysis {
  std::deque<Symbol> symbols;  // owns every Symbol; pointers stay valid
  std::vector<Symbol*> globals;
  std::vector<Symbol*> arrays;
  std::vector<Symbol*> functions;
  std::vector<Symbol*> types;
  std::vector<Symbol*> labels;
  std::vector<Symbol*> mainLocals;  // the main program's locals, in order of first appearance
  std::vector<DataItem> data;
};

}  // namespace kxc
