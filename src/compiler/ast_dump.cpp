// The syntax tree as S-expressions: `(while (< i 10) {(assign i (+ i 1))})`. Names keep their
// spelling and tag; calls written without parentheses show as `cmd`, with them as `call`.
#include "compiler/ast_dump.h"

#include <charconv>

namespace kxc {

namespace {

// Walks a syntax tree recursively and appends its text to one growing string. stmt and expr choose
// the layout by node kind and call each other's helpers for blocks, lists, names and literals,
// while ifStmt, selectStmt and functionDecl hold the longer layouts. Source positions are mixed in
// by pos when the options ask for them. The free functions below create a Dumper, make one call on
// it and return its string, so no text carries over from one dump to the next.
class Dumper {
 public:
  explicit Dumper(const DumpOptions& options) : options_(options) {}

  std::string out;

  void pos(const SourceLoc& loc) {
    if (!options_.positions || !loc.valid()) return;
    out += '@' + std::to_string(loc.line) + ':' + std::to_string(loc.col);
  }

  void name(const Name& n) {
    out += n.text;
    switch (n.tag.kind) {
      case TagKind::None:
        break;
      case TagKind::Int:
        out += '%';
        break;
      case TagKind::Float:
        out += '#';
        break;
      case TagKind::String:
        out += '$';
        break;
      case TagKind::Object:
        out += '.' + n.tag.typeName;
        break;
    }
    pos(n.range.begin);
  }

  // "(HEAD" with the node's position.
  void open(const char* head, const SourceLoc& loc) {
    // The parenthesis is left open, and the caller must append the matching ')' after the node's
    // children.
    out += '(';
    out += head;
    pos(loc);
  }

  // to_chars writes the shortest digits that read back as the same float, and no terminating zero,
  // so the string is built from the end pointer it returns.
  void floatText(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A whole value such as 2 comes out as "2" and would look like an integer literal, so it
    // becomes "2.0". Text with a point, an exponent ("1e+20"), or the n of "inf" and "nan" stays
    // as it is.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    out += text;
  }

  void stringText(const std::string& value) {
    static const char digits[] = "0123456789ABCDEF";
    out += '"';
    // The unsigned type matters: a byte from 0x80 up could be negative as a plain char, and its
    // shifted value would then index outside digits. Byte 0xE9 gives digits[14] and digits[9],
    // written \xE9.
    for (unsigned char c : value) {
      // The backslash is doubled so that one in the source text cannot be mistaken for the start
      // of a \x escape.
      if (c == '\\') {
        out += "\\\\";
      } else if (c < 0x20 || c >= 0x7f) {
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
      } else {
        out += char(c);
      }
    }
    out += '"';
  }

  void expr(const Expr* e) {
    if (!e) {
      out += "<none>";
      return;
    }
    SourceLoc loc = e->range.begin;
    // as<T>() is an unchecked static_cast, so each case must name the struct that belongs to its
    // kind. There is no default: a new ExprKind without a case here would add no text.
    switch (e->kind) {
      case ExprKind::IntLit:
        out += std::to_string(e->as<IntLitExpr>().value);
        pos(loc);
        break;
      case ExprKind::FloatLit:
        floatText(e->as<FloatLitExpr>().value);
        pos(loc);
        break;
      case ExprKind::StringLit:
        stringText(e->as<StringLitExpr>().value);
        pos(loc);
        break;
      case ExprKind::NullLit:
        out += "Null";
        pos(loc);
        break;
      case ExprKind::Name:
        name(e->as<NameExpr>().name);
        break;
      case ExprKind::Call: {
        const auto& call = e->as<CallExpr>();
        // The head gets an empty location because name() writes the position of the called name
        // right after it.
        open(call.parens ? "call " : "cmd ", {});
        name(call.name);
        for (const ExprPtr& arg : call.args) {
          out += ' ';
          expr(arg.get());
        }
        out += ')';
        break;
      }
      case ExprKind::Field: {
        const auto& field = e->as<FieldExpr>();
        open("\\", loc);
        out += ' ';
        expr(field.object.get());
        out += ' ';
        name(field.field);
        out += ')';
        break;
      }
      case ExprKind::Unary: {
        const auto& unary = e->as<UnaryExpr>();
        // Indexed by the value of UnaryOp, so the entries must keep the order of that enum.
        static const char* const ops[] = {"-", "+", "~", "Not"};
        open(ops[static_cast<int>(unary.op)], unary.opLoc);
        out += ' ';
        expr(unary.operand.get());
        out += ')';
        break;
      }
      case ExprKind::Binary: {
        const auto& binary = e->as<BinaryExpr>();
        // Indexed by the value of BinaryOp: Pow is 0 and gives "^", Eq is 9 and gives "=", Xor is
        // 17 and gives the last entry. Inserting or moving an operator in the enum needs the same
        // change here.
        static const char* const ops[] = {"^", "*",  "/", "Mod", "Shl", "Shr", "Sar", "+",  "-",
                                          "=", "<>", "<", ">",   "<=",  ">=",  "And", "Or", "Xor"};
        // The position is the operator's own, not the start of the left operand.
        open(ops[static_cast<int>(binary.op)], binary.opLoc);
        out += ' ';
        expr(binary.lhs.get());
        out += ' ';
        expr(binary.rhs.get());
        out += ')';
        break;
      }
      case ExprKind::New:
        open("New ", loc);
        name(e->as<NewExpr>().typeName);
        out += ')';
        break;
      case ExprKind::TypeList:
        open(e->as<TypeListExpr>().last ? "Last " : "First ", loc);
        name(e->as<TypeListExpr>().typeName);
        out += ')';
        break;
      case ExprKind::Neighbour:
        open(e->as<NeighbourExpr>().before ? "Before " : "After ", loc);
        expr(e->as<NeighbourExpr>().object.get());
        out += ')';
        break;
    }
  }

  // Each item brings its own leading space, so callers add no separator and an empty list leaves
  // no trace.
  void exprs(const std::vector<ExprPtr>& list) {
    for (const ExprPtr& e : list) {
      out += ' ';
      expr(e.get());
    }
  }

  // Spaces go only between statements, and an empty block gives "{}". Unlike expr, this
  // dereferences each entry, so a block must hold no null statement.
  void block(const Block& b) {
    out += '{';
    for (size_t i = 0; i < b.size(); ++i) {
      if (i) out += ' ';
      stmt(*b[i]);
    }
    out += '}';
  }

  // A variable with an initial value is wrapped, one without stands bare: Local a%, b% = 5 gives
  // (local a% (= b% 5)).
  void decls(const char* head, const DeclStmt& decl) {
    open(head, decl.range.begin);
    for (const VarDecl& var : decl.vars) {
      out += ' ';
      if (var.init) {
        out += "(= ";
        name(var.name);
        out += ' ';
        expr(var.init.get());
        out += ')';
      } else {
        name(var.name);
      }
    }
    out += ')';
  }

  void stmt(const Stmt& s) {
    SourceLoc loc = s.range.begin;
    switch (s.kind) {
      case StmtKind::Assign:
        open("assign", loc);
        out += ' ';
        expr(s.as<AssignStmt>().target.get());
        out += ' ';
        expr(s.as<AssignStmt>().value.get());
        out += ')';
        break;
      case StmtKind::Call:
        // A call statement gets no wrapper of its own and reads just like the same call inside an
        // expression.
        expr(s.as<CallStmt>().call.get());
        break;
      case StmtKind::If:
        ifStmt(s.as<IfStmt>());
        break;
      case StmtKind::While:
        open("while", loc);
        out += ' ';
        expr(s.as<WhileStmt>().cond.get());
        out += ' ';
        block(s.as<WhileStmt>().body);
        out += ')';
        break;
      case StmtKind::Repeat: {
        const auto& repeat = s.as<RepeatStmt>();
        open("repeat", loc);
        out += ' ';
        block(repeat.body);
        if (repeat.until) {
          out += " (until ";
          expr(repeat.until.get());
          out += ')';
        } else {
          out += " forever";
        }
        out += ')';
        break;
      }
      case StmtKind::For: {
        const auto& loop = s.as<ForStmt>();
        open("for", loc);
        out += ' ';
        expr(loop.var.get());
        out += ' ';
        expr(loop.first.get());
        out += ' ';
        expr(loop.last.get());
        // Only a written step is shown, so a loop with an explicit Step 1 differs from one that
        // relies on the default.
        if (loop.step) {
          out += " (step ";
          expr(loop.step.get());
          out += ')';
        }
        out += ' ';
        block(loop.body);
        out += ')';
        break;
      }
      case StmtKind::ForEach: {
        const auto& loop = s.as<ForEachStmt>();
        open("foreach", loc);
        out += ' ';
        expr(loop.var.get());
        out += ' ';
        name(loop.typeName);
        out += ' ';
        block(loop.body);
        out += ')';
        break;
      }
      case StmtKind::Exit:
        open("exit", loc);
        out += ')';
        break;
      case StmtKind::Select:
        selectStmt(s.as<SelectStmt>());
        break;
      // Both kinds are stored as GotoStmt, which makes the shared cast below valid; only the head
      // differs.
      case StmtKind::Goto:
      case StmtKind::Gosub:
        open(s.kind == StmtKind::Goto ? "goto " : "gosub ", loc);
        name(s.as<GotoStmt>().label);
        out += ')';
        break;
      case StmtKind::Return:
        open("return", loc);
        if (s.as<ReturnStmt>().value) {
          out += ' ';
          expr(s.as<ReturnStmt>().value.get());
        }
        out += ')';
        break;
      case StmtKind::End:
        open("end", loc);
        out += ')';
        break;
      case StmtKind::Data:
        open("data", loc);
        exprs(s.as<DataStmt>().items);
        out += ')';
        break;
      case StmtKind::Read:
        open("read", loc);
        exprs(s.as<ReadStmt>().targets);
        out += ')';
        break;
      case StmtKind::Restore:
        open("restore", loc);
        // The label member exists even when none was written, so the flag decides, not the name.
        if (s.as<RestoreStmt>().hasLabel) {
          out += ' ';
          name(s.as<RestoreStmt>().label);
        }
        out += ')';
        break;
      case StmtKind::Label:
        open("label ", loc);
        name(s.as<LabelStmt>().name);
        out += ')';
        break;
      case StmtKind::Local:
        decls("local", s.as<DeclStmt>());
        break;
      case StmtKind::Global:
        decls("global", s.as<DeclStmt>());
        break;
      case StmtKind::Const:
        decls("const", s.as<DeclStmt>());
        break;
      case StmtKind::Dim:
        open("dim", loc);
        // Each array has its own parentheses to keep its bounds apart from the next one's: Dim
        // a(3), b(4, 5) gives (dim (a 3) (b 4 5)).
        for (const DimDecl& array : s.as<DimStmt>().arrays) {
          out += " (";
          name(array.name);
          exprs(array.bounds);
          out += ')';
        }
        out += ')';
        break;
      case StmtKind::Delete:
        open("delete", loc);
        out += ' ';
        expr(s.as<DeleteStmt>().object.get());
        out += ')';
        break;
      case StmtKind::DeleteEach:
        open("delete-each ", loc);
        name(s.as<DeleteEachStmt>().typeName);
        out += ')';
        break;
      case StmtKind::Insert: {
        const auto& insert = s.as<InsertStmt>();
        open("insert", loc);
        out += ' ';
        expr(insert.object.get());
        out += insert.before ? " before " : " after ";
        expr(insert.target.get());
        out += ')';
        break;
      }
      case StmtKind::Include: {
        const auto& include = s.as<IncludeStmt>();
        open("include", loc);
        out += ' ';
        stringText(include.path);
        // A file that was not loaded and one included before have no statements to show here, so a
        // word takes the place of the block. An included file that is really empty still shows as
        // {}.
        if (!include.loaded) {
          out += " missing";
        } else if (include.again) {
          out += " again";
        } else {
          out += ' ';
          block(include.body);
        }
        out += ')';
        break;
      }
      case StmtKind::Type: {
        const auto& type = s.as<TypeDecl>();
        open("type ", loc);
        name(type.name);
        for (const FieldDecl& field : type.fields) {
          out += ' ';
          name(field.name);
        }
        out += ')';
        break;
      }
      case StmtKind::Function:
        functionDecl(s.as<FunctionDecl>());
        break;
    }
  }

  void ifStmt(const IfStmt& s) {
    open(s.singleLine ? "if-line" : "if", s.range.begin);
    out += ' ';
    expr(s.cond.get());
    out += ' ';
    block(s.then);
    // The ElseIf parts are written side by side within the one if, in source order, not nested in
    // each other.
    for (const ElseIf& part : s.elseIfs) {
      out += ' ';
      open("elseif", part.loc);
      out += ' ';
      expr(part.cond.get());
      out += ' ';
      block(part.body);
      out += ')';
    }
    // Tests the flag and not the block, so an Else with nothing in it still appears as (else {}).
    if (s.hasElse) {
      out += " (else ";
      block(s.otherwise);
      out += ')';
    }
    out += ')';
  }

  // Cases follow the subject in source order, each with its values before its block: Case 1, 2
  // with an empty body gives (case 1 2 {}). The default part is written last and, like Else,
  // depends on its flag, so an empty one is kept.
  void selectStmt(const SelectStmt& s) {
    open("select", s.range.begin);
    out += ' ';
    expr(s.subject.get());
    for (const Case& part : s.cases) {
      out += ' ';
      open("case", part.loc);
      exprs(part.values);
      out += ' ';
      block(part.body);
      out += ')';
    }
    if (s.hasDefault) {
      out += ' ';
      open("default", s.defaultLoc);
      out += ' ';
      block(s.otherwise);
      out += ')';
    }
    out += ')';
  }

  // The parameter list is always written, even when empty, so the body cannot be taken for a
  // parameter. A default value uses the same form as an initial value in decls: (function add% (a%
  // (= b% 1)) {...}). The tag on the function's name shows its result type.
  void functionDecl(const FunctionDecl& s) {
    open("function ", s.range.begin);
    name(s.name);
    out += " (";
    for (size_t i = 0; i < s.params.size(); ++i) {
      if (i) out += ' ';
      const Param& param = s.params[i];
      if (param.defaultValue) {
        out += "(= ";
        name(param.name);
        out += ' ';
        expr(param.defaultValue.get());
        out += ')';
      } else {
        name(param.name);
      }
    }
    out += ") ";
    block(s.body);
    out += ')';
  }

 private:
  // Held by reference, so the options must outlive the Dumper. The functions below ensure it by
  // keeping the Dumper local to the call.
  const DumpOptions& options_;
};

}  // namespace

std::string dumpExpr(const Expr& expr, const DumpOptions& options) {
  Dumper dumper(options);
  dumper.expr(&expr);
  return dumper.out;
}

std::string dumpStmt(const Stmt& stmt, const DumpOptions& options) {
  Dumper dumper(options);
  dumper.stmt(stmt);
  return dumper.out;
}

// Puts each top-level statement on a line of its own, ending in a newline, without the braces that
// Dumper::block writes. Nested blocks stay on their statement's line, and an empty block gives an
// empty string.
std::string dumpBlock(const Block& block, const DumpOptions& options) {
  std::string out;
  for (const StmtPtr& stmt : block) {
    out += dumpStmt(*stmt, options);
    out += '\n';
  }
  return out;
}

// Statements of included files are not listed at the top level; they appear inside the include
// statement that brought them in.
std::string dumpProgram(const Program& program, const DumpOptions& options) {
  return dumpBlock(program.statements, options);
}

}  // namespace kxc
