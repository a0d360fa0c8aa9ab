// Expressions: each gets its type by the language's conversion rules, each name its symbol,
// each call its target (array, function, built-in or command) checked against the parameters,
// and every expression whose operands are all constant is replaced by its literal.
#include <algorithm>

#include "compiler/sema_internal.h"

namespace kxc::sema {

namespace {

// Types expressions from the leaves up. The entry point expr sends each node to the method for its
// kind, which types the operands through expr again, checks them, and stores the outcome in the
// node. Nodes are passed as references to their owning pointers, because a method may put a
// literal or a call in the node's place; references into the old node are dead from then on.
// Folded operands are what let their parent fold in turn. While constOnly_ is set, names and calls
// are limited to what a constant may contain, and evaluateConst is called as constants are met.
bool isNumber(BaseType b) {
  return b == BaseType::Int || b == BaseType::Float;
}
bool isValue(BaseType b) {
  return isNumber(b) || b == BaseType::String;
}
// Null counts as an object here, which lets it be compared with an object of any type.
bool isObjectLike(BaseType b) {
  return b == BaseType::Object || b == BaseType::Null;
}

const char* opText(BinaryOp op) {
  switch (op) {
    case BinaryOp::Pow:
      return "^";
    case BinaryOp::Mul:
      return "*";
    case BinaryOp::Div:
      return "/";
    case BinaryOp::Mod:
      return "Mod";
    case BinaryOp::Shl:
      return "Shl";
    case BinaryOp::Shr:
      return "Shr";
    case BinaryOp::Sar:
      return "Sar";
    case BinaryOp::Add:
      return "+";
    case BinaryOp::Sub:
      return "-";
    case BinaryOp::Eq:
      return "=";
    case BinaryOp::Ne:
      return "<>";
    case BinaryOp::Lt:
      return "<";
    case BinaryOp::Gt:
      return ">";
    case BinaryOp::Le:
      return "<=";
    case BinaryOp::Ge:
      return ">=";
    case BinaryOp::And:
      return "And";
    case BinaryOp::Or:
      return "Or";
    case BinaryOp::Xor:
      return "Xor";
  }
  return "?";
}

// Words the accepted number of arguments: 1 and 1 give "1 argument", 2 and 3 give "2 or 3
// arguments", 1 and 4 give "1 to 4 arguments".
std::string countText(size_t lo, size_t hi) {
  if (hi == 0) return "no arguments";
  if (lo == hi) return std::to_string(lo) + (lo == 1 ? " argument" : " arguments");
  return std::to_string(lo) + (hi == lo + 1 ? " or " : " to ") + std::to_string(hi) + " arguments";
}

Type typeOfValue(ValueType v) {
  switch (v) {
    case ValueType::Int:
      return Type{BaseType::Int};
    case ValueType::Float:
      return Type{BaseType::Float};
    case ValueType::String:
      return Type{BaseType::String};
    default:
      return Type{BaseType::Void};
  }
}

}  // namespace

// Returns the type and also leaves it in the node. The cases that return directly do so because
// their methods set the type themselves and may have replaced the node. An absent expression gives
// Error without a message.
Type Analyzer::expr(ExprPtr& e, Scope& scope) {
  if (!e) return Type{BaseType::Error};
  Type t;
  switch (e->kind) {
    case ExprKind::IntLit:
      t = Type{BaseType::Int};
      break;
    case ExprKind::FloatLit:
      t = Type{BaseType::Float};
      break;
    case ExprKind::StringLit:
      t = Type{BaseType::String};
      break;
    case ExprKind::NullLit:
      t = Type{BaseType::Null};
      break;
    case ExprKind::Name:
      return nameExpr(e, scope);
    case ExprKind::Call:
      return callExpr(e, scope, false);
    case ExprKind::Unary:
      return unaryExpr(e, scope);
    case ExprKind::Binary:
      return binaryExpr(e, scope);
    case ExprKind::Field:
    case ExprKind::New:
    case ExprKind::TypeList:
    case ExprKind::Neighbour:
      if (constOnly_) {
        diags_.error(locOf(e), "objects cannot stand in a constant expression");
        t = Type{BaseType::Error};
        break;
      }
      if (e->kind == ExprKind::Field) {
        t = fieldExpr(e->as<FieldExpr>(), scope);
      } else if (e->kind == ExprKind::Neighbour) {
        auto& n = e->as<NeighbourExpr>();
        Type o = expr(n.object, scope);
        t = Type{BaseType::Error};
        // Before and After yield an object of the same type as their operand. An operand that is
        // already Error passes through without a second message.
        if (o.base == BaseType::Object) {
          t = o;
        } else if (o.base != BaseType::Error) {
          diags_.error(locOf(n.object), std::string(n.before ? "'Before'" : "'After'") +
                                            " needs an object; found " + describe(o));
        }
      } else {
        Name& tn =
            e->kind == ExprKind::New ? e->as<NewExpr>().typeName : e->as<TypeListExpr>().typeName;
        // The declaration is linked only when the type was found; otherwise t is Error and the
        // node's decl is left as it was.
        t = typeByName(tn.text, tn.range.begin, true);
        if (t.base == BaseType::Object) {
          if (e->kind == ExprKind::New)
            e->as<NewExpr>().decl = t.custom;
          else
            e->as<TypeListExpr>().decl = t.custom;
        }
      }
      break;
  }
  e->type = t;
  return t;
}

Type Analyzer::nameExpr(ExprPtr& e, Scope& scope) {
  auto& n = e->as<NameExpr>();
  const std::string& key = n.name.key;
  // In constant mode the lookup goes straight to topVars_, so locals and parameters are out of
  // reach and no implicit variable is created by a misspelt name.
  if (constOnly_) {
    auto it = topVars_.find(key);
    if (it == topVars_.end() || it->second->kind != SymbolKind::Const) {
      diags_.error(n.name.range.begin, "'" + n.name.text + "' is not a constant");
      e->type = Type{BaseType::Error};
      return e->type;
    }
    Symbol& c = *it->second;
    c.references.push_back(n.name.range);
    n.symbol = &c;
    if (constState_[&c] == 1) {
      diags_.error(n.name.range.begin, "the constant '" + c.name.text + "' depends on itself");
      c.type = Type{BaseType::Error};
      e->type = c.type;
      return e->type;
    }
    // Returns at once for a constant already evaluated, and otherwise works it out now, which
    // makes the order of declaration irrelevant.
    evaluateConst(c);
    if (c.type.base == BaseType::Error || !checkVarTag(c, n.name)) {
      e->type = Type{BaseType::Error};
      return e->type;
    }
    // Replaces the node that n refers to, so n must not be used after this line.
    e = makeLiteral(c.value, e->range);
    return e->type;
  }

  Symbol* sym = findVar(scope, key);
  if (!sym) {
    const CommandInfo* cmd = commands_.find(key);
    // Reached only when no variable has the name, so a variable hides such a command. Commands
    // whose parameters all have defaults qualify too, as their required count is 0.
    if (cmd && cmd->requiredCount() == 0) {
      // A command named without parentheses or arguments, such as MilliSecs: a call.
      auto call = std::make_unique<CallExpr>();
      // Name and range are copied before e is overwritten, since that destroys the node they come
      // from.
      call->name = n.name;
      call->range = n.range;
      e = std::move(call);
      return callExpr(e, scope, false);
    }
    // The first use of an unknown name creates the variable and its tag fixes the type. If that
    // use is written with the string tag, a later use without a tag is still the string, while one
    // with the float tag is refused by checkVarTag.
    sym = newLocal(scope, n.name, declaredType(n.name), true);
    n.symbol = sym;
    e->type = sym->type;
    return e->type;
  }
  sym->references.push_back(n.name.range);
  n.symbol = sym;
  if (!checkVarTag(*sym, n.name)) {
    e->type = Type{BaseType::Error};
    return e->type;
  }
  // A constant's use becomes its literal in ordinary code as well, which lets the expression
  // around it fold. A constant with the type Error stays a name.
  if (sym->kind == SymbolKind::Const && sym->type.base != BaseType::Error) {
    e = makeLiteral(sym->value, e->range);
    return e->type;
  }
  e->type = sym->type;
  return e->type;
}

// Compares a tag written on a call with the type of the result. With no tag there is nothing to
// check, even if the call gives no value; any tag on a call without a value is an error.
bool Analyzer::checkResultTag(const Name& name, Type result) {
  if (name.tag.kind == TagKind::None || tagMatches(name.tag, result)) return true;
  if (result.base == BaseType::Void) {
    diags_.error(name.range.begin,
                 "'" + name.text + "' gives no value; it cannot be written " + withTag(name));
  } else {
    diags_.error(name.range.begin, "'" + name.text + "' gives " + describe(result) +
                                       "; it cannot be written " + withTag(name));
  }
  return false;
}

// Cuts a range out of its source line, with columns counted from 1 and the end just past the text:
// columns 5 to 8 become substr(4, 3), which needs a line of at least 7 characters. A range over
// several lines or outside the source gives an empty string.
std::string Analyzer::sourceText(SourceRange r) const {
  if (r.begin.file != r.end.file || r.begin.line != r.end.line || !r.begin.valid() ||
      r.end.col <= r.begin.col || r.begin.file >= sources_.fileCount())
    return "";
  std::string_view line = sources_.file(r.begin.file).line(r.begin.line);
  if (r.end.col - 1 > line.size()) return "";
  return std::string(line.substr(r.begin.col - 1, r.end.col - r.begin.col));
}

std::string Analyzer::functionSignature(const Symbol& fn) const {
  std::string out = "(";
  for (size_t i = 0; i < fn.params.size(); ++i) {
    const Symbol& p = *fn.params[i];
    if (i > 0) out += ", ";
    out += withTag(p.name);
    const Param& decl = fn.function->params[i];
    if (decl.defaultValue) {
      out += '=';
      // Shows the default as the programmer wrote it, a constant's name for instance: constExpr
      // keeps the original range when it puts a literal there. Without usable source text the
      // value is written out instead, and a default without a literal value is Null.
      std::string text = sourceText(decl.defaultValue->range);
      if (text.empty()) {
        if (auto v = literalValue(*decl.defaultValue))
          text = std::holds_alternative<std::string>(*v) ? "\"" + constToText(*v) + "\""
                                                         : constToText(*v);
        else
          text = "Null";
      }
      out += text;
    }
  }
  return out + ")";
}

// Types the arguments and checks them against the parameters. The signature comes as a callback so
// that its text is built only for a message about a wrong count.
bool Analyzer::checkArgs(CallExpr& c, const std::string& what, const std::vector<ParamSpec>& params,
                         const std::function<std::string()>& signature, Scope& scope) {
  std::vector<Type> types;
  // Done before the count is checked, so that names inside the arguments are resolved and their
  // mistakes reported even when there are too many or too few.
  for (ExprPtr& a : c.args) types.push_back(expr(a, scope));
  size_t required = 0;
  // The last parameter without a default decides: for a, b=1, c the result is 3, since arguments
  // go by position and b cannot be left out before c.
  for (size_t i = 0; i < params.size(); ++i)
    if (!params[i].hasDefault) required = i + 1;
  size_t n = c.args.size();
  if (n < required || n > params.size()) {
    std::string given = n == 0 ? "none given" : std::to_string(n) + " given";
    std::string sig = params.empty() ? "" : " " + signature();
    diags_.error(c.name.range.begin, what + (n < required ? " needs " : " takes ") +
                                         countText(required, params.size()) + sig + "; " + given);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    if (!convertible(types[i], params[i].type, locOf(c.args[i]),
                     "argument " + std::to_string(i + 1) + " (" + params[i].name + ") of " + what))
      ok = false;
  }
  // convertible lets Error pass to avoid a second message, so arguments that failed have to be
  // caught here for the call to fail as well.
  for (Type t : types)
    if (t.base == BaseType::Error) ok = false;
  return ok;
}

// Integers, floats and strings convert into one another freely. An object parameter takes Null or
// an object of exactly its own type. Error on either side counts as fitting, so callers that need
// a usable type must test for it themselves.
bool Analyzer::convertible(Type from, Type to, SourceLoc loc, const std::string& place) {
  if (from.base == BaseType::Error || to.base == BaseType::Error) return true;
  if (isValue(to.base) && isValue(from.base)) return true;
  if (to.base == BaseType::Object &&
      (from.base == BaseType::Null || (from.base == BaseType::Object && from.custom == to.custom)))
    return true;
  diags_.error(loc, "expected " + describe(to) + " for " + place + ", found " + describe(from));
  return false;
}

// The type is ignored on purpose, as any type may stand as a condition; the call is still needed
// to resolve names and fold constants.
void Analyzer::condition(ExprPtr& e, Scope& scope) {
  expr(e, scope);
}

// Types e in current_ and leaves in its place a literal converted to the wanted type, so an
// integer 3 meant for a float is stored as a float. The callers set constOnly_ beforehand. On
// false, e holds no usable constant.
bool Analyzer::constExpr(ExprPtr& e, Type to, const std::string& what) {
  Type t = expr(e, *current_);
  if (t.base == BaseType::Error) return false;
  if (!convertible(t, to, locOf(e), what)) return false;
  auto v = literalValue(*e);
  if (!v) {
    diags_.error(locOf(e), what + " must be a constant expression");
    return false;
  }
  e = makeLiteral(convertConst(*v, to.base), e->range);
  return true;
}

// Resolves a call by its name in a fixed order: array, function, built-in, command. The program's
// own names thus win over the language's. asStatement marks a call standing alone, which may lack
// a result and is not folded into a literal.
Type Analyzer::callExpr(ExprPtr& e, Scope& scope, bool asStatement) {
  auto& c = e->as<CallExpr>();
  const std::string& key = c.name.key;
  auto fail = [&]() {
    e->type = Type{BaseType::Error};
    return e->type;
  };
  auto bi = builtins_.find(key);
  if (constOnly_) {
    // Built-ins are the only calls a constant may contain, and a name already known as an array or
    // function is refused even if a built-in shares it, since ordinary code would not reach the
    // built-in either.
    if (bi == builtins_.end() || arrays_.count(key) || functions_.count(key)) {
      diags_.error(c.name.range.begin,
                   "'" + c.name.text + "' cannot be used in a constant expression");
      return fail();
    }
    c.symbol = bi->second;
    bi->second->references.push_back(c.name.range);
    c.callKind = CallKind::Builtin;
    Type t = builtinCall(c, *bi->second, scope);
    e->type = t;
    // builtinCall has already folded the argument, so nested calls collapse from the inside out.
    // If foldBuiltin gives no value the call stays, and constExpr then finds no literal and
    // reports it.
    if (t.base != BaseType::Error && c.args.size() == 1 && !asStatement)
      if (auto v = literalValue(*c.args[0]))
        if (auto r = foldBuiltin(bi->second->builtin, *v)) {
          SourceRange range = e->range;
          e = makeLiteral(*r, range);
        }
    return e->type;
  }

  // Arrays and functions have name spaces of their own: where both have the name, the forms an
  // element cannot take (a statement, no index) call the function.
  const bool functionFits = (asStatement || c.args.empty()) && functions_.count(key) != 0;
  // With both an array and a function Foo, Foo(1) is the element, while Foo() and the statement
  // Foo 1 go on to the function. Without such a function they stay here and are reported as misuse
  // of the array.
  if (auto a = arrays_.find(key); a != arrays_.end() && !functionFits) {
    if (asStatement) {
      diags_.error(c.name.range.begin, "'" + c.name.text +
                                           "' is an array; an element cannot stand alone as a "
                                           "statement");
      for (ExprPtr& arg : c.args) expr(arg, scope);
      return fail();
    }
    e->type = arrayElement(c, *a->second, scope);
    return e->type;
  }

  if (auto f = functions_.find(key); f != functions_.end()) {
    Symbol& fn = *f->second;
    fn.references.push_back(c.name.range);
    c.symbol = &fn;
    c.callKind = CallKind::Function;
    std::vector<ParamSpec> specs;
    for (size_t i = 0; i < fn.params.size(); ++i)
      specs.push_back(ParamSpec{withTag(fn.params[i]->name), fn.params[i]->type,
                                fn.function->params[i].defaultValue != nullptr});
    // The tag and the arguments are both checked, whatever the first check finds, so one pass
    // shows both kinds of mistake.
    bool ok = checkResultTag(c.name, fn.type);
    if (!checkArgs(
            c, "'" + fn.name.text + "'", specs, [&] { return functionSignature(fn); }, scope))
      ok = false;
    if (!ok) return fail();
    e->type = fn.type;
    return e->type;
  }

  if (bi != builtins_.end()) {
    c.symbol = bi->second;
    bi->second->references.push_back(c.name.range);
    c.callKind = CallKind::Builtin;
    Type t = builtinCall(c, *bi->second, scope);
    e->type = t;
    if (t.base != BaseType::Error && c.args.size() == 1 && !asStatement)
      if (auto v = literalValue(*c.args[0]))
        if (auto r = foldBuiltin(bi->second->builtin, *v)) {
          SourceRange range = e->range;
          e = makeLiteral(*r, range);
        }
    return e->type;
  }

  if (const CommandInfo* cmd = commands_.find(key)) {
    Symbol* cs = commandSymbol(*cmd);
    cs->references.push_back(c.name.range);
    c.symbol = cs;
    c.callKind = CallKind::Command;
    std::vector<ParamSpec> specs;
    for (const CommandParam& p : cmd->params) {
      const char* tag = p.type == ValueType::Float ? "#" : p.type == ValueType::String ? "$" : "";
      specs.push_back(ParamSpec{p.name + tag, typeOfValue(p.type), p.hasDefault});
    }
    bool ok = checkArgs(
        c, "'" + cmd->name + "'", specs, [&] { return cmd->signature(); }, scope);
    // Comes before the tag check so that a command without a result is told so in plain terms. If
    // the arguments were already wrong, that message is enough and this one is held back.
    if (!asStatement && cs->type.base == BaseType::Void) {
      if (ok)
        diags_.error(c.name.range.begin,
                     "'" + cmd->name + "' gives no value; it cannot be used in an expression");
      return fail();
    }
    if (!checkResultTag(c.name, cs->type)) ok = false;
    if (!ok) return fail();
    e->type = cs->type;
    return e->type;
  }

  // The arguments of an unknown call are still analysed, so the variables in them count as used
  // and their own mistakes are shown.
  for (ExprPtr& arg : c.args) expr(arg, scope);
  // The prefix keeps this key apart from the "array:" keys in the same set, so a name can be
  // reported once in each role.
  if (reportOnce(scope, "call:" + key)) {
    std::string msg = "'" + c.name.text + "' is not a function or command";
    std::string hint = suggestCall(key);
    if (!hint.empty()) msg += " (did you mean '" + hint + "'?)";
    diags_.error(c.name.range.begin, msg);
  }
  return fail();
}

// Checks indices, tag and number of dimensions one after another without stopping, so several
// mistakes in one element are reported together; any of them makes the result Error.
Type Analyzer::arrayElement(CallExpr& c, Symbol& array, Scope& scope) {
  array.references.push_back(c.name.range);
  c.symbol = &array;
  c.callKind = CallKind::Array;
  bool ok = true;
  for (ExprPtr& i : c.args) {
    Type t = expr(i, scope);
    if (!convertible(t, Type{BaseType::Int}, locOf(i), "an index of '" + c.name.text + "'"))
      ok = false;
    // Needed besides convertible, which treats a failed index as fitting.
    if (t.base == BaseType::Error) ok = false;
  }
  if (!tagMatches(c.name.tag, array.type)) {
    diags_.error(c.name.range.begin, "'" + array.name.text + "' is an array of " +
                                         describeMany(array.type) + " (" + withTag(array.name) +
                                         ", declared at " +
                                         where(array.name.range.begin, c.name.range.begin) +
                                         "); it cannot be used as " + withTag(c.name));
    ok = false;
  }
  // The counts must be equal: an array declared with two bounds takes neither one index nor three.
  if (static_cast<int>(c.args.size()) != array.dims) {
    size_t n = c.args.size();
    diags_.error(c.name.range.begin, "'" + array.name.text + "' has " + std::to_string(array.dims) +
                                         (array.dims == 1 ? " dimension" : " dimensions") +
                                         " (declared at " +
                                         where(array.name.range.begin, c.name.range.begin) + "); " +
                                         (n == 0 ? std::string("no index") : std::to_string(n)) +
                                         (n == 1   ? " index"
                                          : n == 0 ? ""
                                                   : " indices") +
                                         " given");
    ok = false;
  }
  // In straight-line code of the main program (no label before it that a jump could reach
  // later), a use before the first Dim always fails.
  if (!scope.fn && !mainLabelSeen_ && !dimmed_.count(&array) &&
      reportOnce(scope, "array:" + c.name.key)) {
    diags_.error(c.name.range.begin, "'" + c.name.text +
                                         "' is used before the Dim that declares it (at " +
                                         where(array.name.range.begin, c.name.range.begin) + ")");
    ok = false;
  }
  return ok ? array.type : Type{BaseType::Error};
}

// Checks a built-in's single argument and gives the result type; folding is left to callExpr,
// which owns the node. Inside the switch, a result still at Error means that the argument's type
// was not accepted.
Type Analyzer::builtinCall(CallExpr& c, Symbol& sym, Scope& scope) {
  std::vector<Type> types;
  for (ExprPtr& a : c.args) types.push_back(expr(a, scope));
  const std::string what = "'" + c.name.text + "'";
  if (c.args.size() != 1) {
    size_t n = c.args.size();
    diags_.error(c.name.range.begin,
                 what + (n == 0 ? " needs" : " takes") + " 1 argument (value); " +
                     (n == 0 ? std::string("none") : std::to_string(n)) + " given");
    return Type{BaseType::Error};
  }
  Type a = types[0];
  if (a.base == BaseType::Error) return a;
  Type result{BaseType::Error};
  std::string expected;
  switch (sym.builtin) {
    case Builtin::Int:
      if (isValue(a.base)) result = Type{BaseType::Int};
      expected = "a number or a string";
      break;
    case Builtin::Float:
      if (isValue(a.base)) result = Type{BaseType::Float};
      expected = "a number or a string";
      break;
    case Builtin::Str:
      if (isValue(a.base) || isObjectLike(a.base)) result = Type{BaseType::String};
      break;
    case Builtin::Abs:
    case Builtin::Sgn:
      // Abs and Sgn keep the type of their argument, so a float gives a float and an integer an
      // integer.
      if (isNumber(a.base)) result = a;
      expected = "a number";
      break;
    case Builtin::None:
      break;
  }
  if (result.base == BaseType::Error) {
    diags_.error(locOf(c.args[0]), "expected " + expected + " for argument 1 (value) of " + what +
                                       ", found " + describe(a));
    return result;
  }
  if (!checkResultTag(c.name, result)) return Type{BaseType::Error};
  return result;
}

// Types the object first, then looks the field up in that object's type and stores the type and
// the field's index in the node.
Type Analyzer::fieldExpr(FieldExpr& f, Scope& scope) {
  Type o = expr(f.object, scope);
  if (o.base == BaseType::Error) return o;
  if (o.base != BaseType::Object || !o.custom) {
    // The message stands at what is wrong: the thing on the left.
    std::string field = "'\\" + f.field.text + "' needs an object on its left";
    if (f.object->kind == ExprKind::Name) {
      diags_.error(locOf(f.object),
                   "'" + f.object->as<NameExpr>().name.text + "' is " + describe(o) + "; " + field);
    } else {
      diags_.error(locOf(f.object), field + "; found " + describe(o));
    }
    return Type{BaseType::Error};
  }
  const TypeDecl& t = *o.custom;
  Symbol* found = nullptr;
  // Stops at the first match, so of two fields with the same name the earlier one is used, the one
  // declareTypeFields points to in its message.
  for (Symbol* s : t.symbol->fields)
    if (s->name.key == f.field.key) {
      found = s;
      break;
    }
  if (!found) {
    std::string list;
    for (Symbol* s : t.symbol->fields) list += (list.empty() ? "" : ", ") + withTag(s->name);
    diags_.error(f.field.range.begin,
                 "the type " + t.name.text + " has no field '" + f.field.text + "' (" +
                     (list.empty() ? std::string("it has no fields") : "its fields: " + list) +
                     ")");
    return Type{BaseType::Error};
  }
  found->references.push_back(f.field.range);
  f.owner = &t;
  f.fieldIndex = found->fieldIndex;
  if (!tagMatches(f.field.tag, found->type)) {
    diags_.error(f.field.range.begin, "the field '" + found->name.text + "' of " + t.name.text +
                                          " is " + describe(found->type) + " (" +
                                          withTag(found->name) + "); it cannot be used as " +
                                          withTag(f.field));
    return Type{BaseType::Error};
  }
  return found->type;
}

// Settles the type first and folds only when it is valid, so a failed operand gives Error and no
// further message.
Type Analyzer::unaryExpr(ExprPtr& e, Scope& scope) {
  auto& u = e->as<UnaryExpr>();
  Type t = expr(u.operand, scope);
  Type result{BaseType::Error};
  if (t.base != BaseType::Error) {
    switch (u.op) {
      case UnaryOp::Neg:
      case UnaryOp::Plus:
        if (isNumber(t.base))
          result = t;
        else
          diags_.error(u.opLoc, std::string("'") + (u.op == UnaryOp::Neg ? "-" : "+") +
                                    "' needs a number; found " + describe(t));
        break;
      // A float is accepted as well, but the result is an integer either way.
      case UnaryOp::BitNot:
        if (isNumber(t.base))
          result = Type{BaseType::Int};
        else
          diags_.error(u.opLoc, "'~' needs an integer; found " + describe(t));
        break;
      case UnaryOp::Not:  // any condition
        result = Type{BaseType::Int};
        break;
    }
  }
  e->type = result;
  if (result.base != BaseType::Error)
    if (auto v = literalValue(*u.operand))
      if (auto r = foldUnary(u.op, *v)) {
        SourceRange range = e->range;
        e = makeLiteral(*r, range);
      }
  return e->type;
}

Type Analyzer::binaryExpr(ExprPtr& e, Scope& scope) {
  auto& b = e->as<BinaryExpr>();
  Type l = expr(b.lhs, scope);
  Type r = expr(b.rhs, scope);
  Type result{BaseType::Error};
  // Marks the node as failed from the start, so that the early return on a bad operand leaves it
  // with the type Error.
  e->type = result;
  if (l.base == BaseType::Error || r.base == BaseType::Error) return result;
  const std::string op = std::string("'") + opText(b.op) + "'";
  const bool text = l.base == BaseType::String || r.base == BaseType::String;
  const bool object = isObjectLike(l.base) || isObjectLike(r.base);
  // When both sides are objects or Null, objSide is the left and other is the right; the
  // comparison checks below rely on this.
  const Type other = isObjectLike(l.base) ? r : l;    // the side that is not an object
  const Type objSide = isObjectLike(l.base) ? l : r;  // an object side, when there is one
  switch (b.op) {
    case BinaryOp::Add:
      if (object) {
        if (text)
          diags_.error(b.opLoc, "'+' cannot join " + describe(objSide) +
                                    " to a string (Str gives an object's text)");
        else
          diags_.error(b.opLoc, "'+' needs numbers or strings; found " + describe(objSide));
        break;
      }
      // The widest operand decides: a string on either side makes the sum a string, otherwise a
      // float makes it a float, so 1 + 2 is an integer and 1 + 2.5 a float.
      result = text                                                       ? Type{BaseType::String}
               : (l.base == BaseType::Float || r.base == BaseType::Float) ? Type{BaseType::Float}
                                                                          : Type{BaseType::Int};
      break;
    case BinaryOp::Sub:
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Mod:
    case BinaryOp::Pow:
      if (object) {
        diags_.error(b.opLoc, op + " needs numbers; found " + describe(objSide));
        break;
      }
      if (text) {
        diags_.error(b.opLoc, op + " does not apply to strings");
        break;
      }
      // Pow gives a float even for 2 ^ 3. The others stay integers when both sides are, so 7 / 2
      // is an integer division and 7 / 2.0 is not.
      result = (b.op == BinaryOp::Pow || l.base == BaseType::Float || r.base == BaseType::Float)
                   ? Type{BaseType::Float}
                   : Type{BaseType::Int};
      // The right side has been folded already, so x / (1 - 1) is caught along with x / 0. A float
      // on either side makes the result a float, and the check does not apply.
      if ((b.op == BinaryOp::Div || b.op == BinaryOp::Mod) && result.base == BaseType::Int &&
          b.rhs->kind == ExprKind::IntLit && b.rhs->as<IntLitExpr>().value == 0) {
        diags_.error(b.opLoc, "integer division by zero");
        result = Type{BaseType::Error};
      }
      break;
    case BinaryOp::Shl:
    case BinaryOp::Shr:
    case BinaryOp::Sar:
      if (object || text) {
        diags_.error(b.opLoc,
                     op + " needs integers; found " +
                         describe(object ? objSide : (l.base == BaseType::String ? l : r)));
        break;
      }
      result = Type{BaseType::Int};
      break;
    // Any operand types are accepted, objects and strings included, and the result is an integer.
    case BinaryOp::And:
    case BinaryOp::Or:
    case BinaryOp::Xor:
      result = Type{BaseType::Int};
      break;
    // Numbers and strings may be compared with each other here. An object can meet only Null or an
    // object of its own type, and then only for equality, because objects have no order.
    default:  // comparisons
      if (object) {
        if (!isObjectLike(other.base)) {
          diags_.error(b.opLoc, "cannot compare " + describe(objSide) + " with " + describe(other));
          break;
        }
        if (l.base == BaseType::Object && r.base == BaseType::Object && l.custom != r.custom) {
          diags_.error(b.opLoc, "cannot compare " + describe(l) + " with " + describe(r));
          break;
        }
        if (b.op != BinaryOp::Eq && b.op != BinaryOp::Ne) {
          diags_.error(b.opLoc, "objects compare only with '=' and '<>', not with " + op);
          break;
        }
      }
      result = Type{BaseType::Int};
      break;
  }
  e->type = result;
  if (result.base == BaseType::Error) return result;
  auto lv = literalValue(*b.lhs);
  auto rv = literalValue(*b.rhs);
  // Folds when both sides are literals. If foldBinary gives no value, the node stays as an
  // operation with its type, except after the overflow below.
  if (lv && rv) {
    FoldError err = FoldError::None;
    auto v = foldBinary(b.op, *lv, *rv, err);
    if (v) {
      SourceRange range = e->range;
      e = makeLiteral(*v, range);
    } else if (err == FoldError::DivideOverflow) {
      diags_.error(b.opLoc, "integer division overflows: -2147483648 " + std::string(opText(b.op)) +
                                " -1 has no 32-bit result");
      e->type = Type{BaseType::Error};
    }
  }
  return e->type;
}

}  // namespace kxc::sema
