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
