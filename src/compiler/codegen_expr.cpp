// The C back end's expressions: values and their conversions, operators with the language's
// integer and float rules, calls of commands, functions and built-ins with their defaults,
// string temporaries handed to exactly one consumer, fields and array elements checked.
#include <stdexcept>

#include "compiler/codegen_internal.h"

namespace kxc::codegen {

namespace {

// Any type other than integer, float or string becomes Void, which callResult takes to mean that
// the command gives no value.
BaseType valueType(ValueType t) {
  switch (t) {
    case ValueType::Int:
      return BaseType::Int;
    case ValueType::Float:
      return BaseType::Float;
    case ValueType::String:
      return BaseType::String;
    default:
      return BaseType::Void;
  }
}

// The type both sides of a comparison are taken to: text when either is a string, then
// float, then object, else integer.
BaseType comparisonType(BaseType a, BaseType b) {
  // The tests run from strongest to weakest, so a mixed pair settles on the first that fits: 10
  // against "9" is compared as text, 1 against 2.5 as floats.
  if (a == BaseType::String || b == BaseType::String) return BaseType::String;
  if (a == BaseType::Float || b == BaseType::Float) return BaseType::Float;
  // Null counts as an object here, so comparing a variable with Null gives Object, and convert
  // then turns the Null into a typed null pointer.
  auto obj = [](BaseType t) { return t == BaseType::Object || t == BaseType::Null; };
  if (obj(a) || obj(b)) return BaseType::Object;
  return BaseType::Int;
}

// Call this only after isComparison has said yes: an operator outside the listed ones falls to the
// default and comes out as ">=".
const char* comparisonOp(BinaryOp op) {
  switch (op) {
    case BinaryOp::Eq:
      return "==";
    case BinaryOp::Ne:
      return "!=";
    case BinaryOp::Lt:
      return "<";
    case BinaryOp::Gt:
      return ">";
    case BinaryOp::Le:
      return "<=";
    default:
      return ">=";
  }
}

// Keep this list in step with comparisonOp. An operator missing here would go on to the arithmetic
// part of binary.
bool isComparison(BinaryOp op) {
  return op == BinaryOp::Eq || op == BinaryOp::Ne || op == BinaryOp::Lt || op == BinaryOp::Gt ||
         op == BinaryOp::Le || op == BinaryOp::Ge;
}

// The pseudo-type of an operand taken by its truth (0 or 1) rather than converted.
constexpr BaseType kTruth = BaseType::Void;

}  // namespace

// Freezes a value by declaring a temporary initialised with its code. A stable value comes back
// untouched, so calling this twice writes no second temporary. The declaration lands at the
// current end of body_, which is why operands calls it before appending the later operand's code.
Value Generator::materialize(Value v) {
  if (v.stable) return v;
  std::string t = newTemp();
  line(declare(v.type, t, v.code.c_str()));
  return {t, v.type, true};
}

// Numeric conversions wrap the code inline and stay as stable as the input. Conversions from or to
// text are calls, so their result goes at once into a temporary: that fixes their place in the
// evaluation order and makes sure a string is consumed or created once, however often the result's
// code is read.
Value Generator::convert(Value v, BaseType to) {
  BaseType from = v.type;
  // This has to come before the test for equal types: kTruth is Void, so a value of type Void
  // would otherwise pass through unchanged instead of reaching the fault in truthOf.
  if (to == kTruth) return {truthOf(std::move(v)), BaseType::Int, true};
  // Error as the target means no particular type is wanted, so the value keeps its own.
  if (from == to || to == BaseType::Error) return v;
  auto temp = [&](const std::string& code, BaseType t) {
    std::string name = newTemp();
    line(declare(t, name, code.c_str()));
    return Value{name, t, true};
  };
  // Each case lists the source types it accepts. Other pairs, such as an object to an integer,
  // break out to the internal fault below.
  switch (to) {
    case BaseType::Int:
      if (from == BaseType::Float) return {"kx_f2i(" + v.code + ")", BaseType::Int, v.stable};
      if (from == BaseType::String) return temp("__kxStrToInt(" + v.code + ")", BaseType::Int);
      break;
    case BaseType::Float:
      if (from == BaseType::Int) return {"((float)(" + v.code + "))", BaseType::Float, v.stable};
      if (from == BaseType::String) return temp("__kxStrToFloat(" + v.code + ")", BaseType::Float);
      break;
    case BaseType::String:
      if (from == BaseType::Int) return temp("__kxStrFromInt(" + v.code + ")", BaseType::String);
      if (from == BaseType::Float)
        return temp("__kxStrFromFloat(" + v.code + ")", BaseType::String);
      if (from == BaseType::Object || from == BaseType::Null)
        return temp("__kxObjToStr(" + v.code + ")", BaseType::String);
      break;
    case BaseType::Object:
      // Null has a base type of its own, so it is given here the C pointer type that object
      // parameters and comparisons expect.
      if (from == BaseType::Null) return {"((struct kxobj *)0)", BaseType::Object, true};
      break;
    default:
      break;
  }
  internal("no conversion from type " + std::to_string(int(from)) + " to " +
           std::to_string(int(to)));
}

// Gives C code that is non-zero when the value counts as true. An integer is passed through as it
// is, so the result can be any non-zero number and not just 1.
std::string Generator::truthOf(Value v) {
  switch (v.type) {
    case BaseType::Int:
      return v.code;
    case BaseType::Float:
      return "((" + v.code + ") != 0.0f)";
    case BaseType::String: {
      // The length call consumes the string, so its result is kept in a temporary; the returned
      // code can then be repeated without handing the string over again.
      std::string t = newTemp();
      line(declare(BaseType::Int, t, ("_flen(" + v.code + ")").c_str()));
      return t;
    }
    // Objects are tested through kx_alive rather than by comparing the pointer with null in the
    // generated code.
    case BaseType::Object:
      return "kx_alive(" + v.code + ")";
    case BaseType::Null:
      return "0";
    default:
      internal("a condition without a value");
  }
}

std::string Generator::truth(const Expr& e) {
  return truthOf(expr(e));
}

Value Generator::exprAs(const Expr& e, BaseType to) {
  return convert(expr(e), to);
}

// Take x + f(x), where f changes the global x. The first operand is just the inline name of x,
// while the second writes a call. On seeing that code, the loop copies x to a temporary ahead of
// the call, so the sum uses the old x. With x + y neither operand writes anything and both stay
// inline. Both vectors must have the same length.
std::vector<Value> Generator::operands(const std::vector<const Expr*>& exprs,
                                       const std::vector<BaseType>& types) {
  std::vector<Value> vals;
  for (size_t i = 0; i < exprs.size(); ++i) {
    // The operand is generated on its own; if it wrote code, every operand before it that is
    // read inline is captured first, so that it sees the state before this one ran.
    std::string outer;
    // body_ is set aside and left empty, so whatever the operand writes can be told apart from the
    // code already there.
    std::swap(outer, body_);
    uint32_t before = nextLine_;
    // The operand's code may end up behind captures that are not written yet, so it cannot rely on
    // the line count reached so far; the old count is kept in before.
    nextLine_ = 0;
    Value v = convert(expr(*exprs[i]), types[i]);
    std::string code;
    std::swap(code, body_);
    // The outer body and its line count are restored first, so that the captures below are
    // appended to the real body, ahead of the operand's code.
    body_ = std::move(outer);
    uint32_t after = nextLine_;
    nextLine_ = before;
    if (!code.empty()) {
      // Stable values pass through materialize unchanged; only those read inline gain a temporary.
      for (Value& earlier : vals) earlier = materialize(std::move(earlier));
      body_ += code;
      // The body now ends with the operand's own lines, so the count reached while generating them
      // is the one that holds.
      nextLine_ = after;
    }
    vals.push_back(std::move(v));
  }
  return vals;
}

// A string is loaded into a temporary straight away, because its consumer takes the value over and
// must not take the variable's own. Other types are read inline and marked unstable, which leaves
// it to operands to capture them if later code could change them.
Value Generator::readLvalue(const std::string& lvalue, BaseType type) {
  if (type == BaseType::String) {
    std::string t = newTemp();
    line(declare(BaseType::String, t, ("__kxStrLoad(&" + lvalue + ")").c_str()));
    return {t, BaseType::String, true};
  }
  return {lvalue, type, false};
}

// Serves globals, locals and parameters alike; varName alone decides how each is spelled in C.
Value Generator::readVariable(const Symbol& s) {
  return readLvalue(varName(s), s.type.base);
}

// Builds the C expression for one array word. One or two indexes use helpers with plain arguments;
// three or more are passed as a count and a compound literal, so indexes i, j, k give
// (*kx_elemn(&_aname, 3, (const int32_t[]){i, j, k})). The caller appends the member suffix.
std::string Generator::elementLvalue(const CallExpr& c, const Symbol& array) {
  std::vector<const Expr*> exprs;
  for (const auto& a : c.args) exprs.push_back(a.get());
  // Indexes go through operands as integers, so they keep left-to-right order and a float index is
  // converted with kx_f2i.
  std::vector<Value> ix = operands(exprs, std::vector<BaseType>(exprs.size(), BaseType::Int));
  std::string ref = "&_a" + array.name.key;
  if (ix.size() == 1) return "(*kx_elem1(" + ref + ", " + ix[0].code + "))";
  if (ix.size() == 2) return "(*kx_elem2(" + ref + ", " + ix[0].code + ", " + ix[1].code + "))";
  std::string list;
  for (const Value& v : ix) list += (list.empty() ? "" : ", ") + v.code;
  return "(*kx_elemn(" + ref + ", " + std::to_string(ix.size()) + ", (const int32_t[]){" + list +
         "}))";
}

// The result names the whole word, as in kx_fields(o)[2] for field index 2. Callers must add the
// suffix from member before reading it as a typed value.
std::string Generator::fieldLvalue(const FieldExpr& f) {
  Value o = exprAs(*f.object, BaseType::Object);
  return "kx_fields(" + o.code + ")[" + std::to_string(f.fieldIndex) + "]";
}

std::string Generator::liveObject(const Value& v) {
  return "kx_nonnull(" + v.code + ")";
}

// Only queues the name; the release is written by flushPost. The temporary has to stay in scope in
// the generated C until that point.
void Generator::releaseAfterStatement(const std::string& objectTemp) {
  post_.push_back(objectTemp);
}

// Releases are written in the order they were queued. Clearing the list keeps the next statement
// from releasing the same temporaries again.
void Generator::flushPost() {
  for (const std::string& t : post_) line("__kxObjRelease(" + t + ");");
  post_.clear();
}

// The common end of calls. A call without a result becomes a plain statement, and the Value
// returned has empty code that must not be used as an operand. Otherwise the result goes into a
// temporary, so the call runs exactly once and in its place, even if its value is read later or
// more than once.
Value Generator::callResult(const std::string& callCode, BaseType result, bool discard) {
  if (result == BaseType::Void || result == BaseType::Error) {
    line(callCode + ";");
    return {"", BaseType::Void, true};
  }
  // A discarded string still has to be consumed by something, so it is handed to __kxStrRelease;
  // other results are simply cast to void.
  if (discard) {
    if (result == BaseType::String)
      line("__kxStrRelease(" + callCode + ");");
    else
      line("(void)" + callCode + ";");
    return {"", BaseType::Void, true};
  }
  std::string t = newTemp();
  line(declare(result, t, callCode.c_str()));
  return {t, result, true};
}

// A string default is built anew for every call, because the command it is passed to takes the
// string over.
Value Generator::defaultValue(const CommandParam& p) {
  switch (p.type) {
    case ValueType::String: {
      std::string t = newTemp();
      line(declare(BaseType::String, t, ("kx_str(" + stringConstant(p.defaultText) + ")").c_str()));
      return {t, BaseType::String, true};
    }
    case ValueType::Float:
      return {"((float)" + intLiteral(std::stoi(p.defaultText)) + ")", BaseType::Float, true};
    default:
      return {intLiteral(std::stoi(p.defaultText)), BaseType::Int, true};
  }
}

// Given arguments are converted to the parameter types first, then defaults fill the rest. For a
// command with three parameters called with one argument, operands yields the first value and the
// loop adds the second and third. Only c.args is read from the call, which lets expr pass in an
// otherwise empty one for a bare name.
Value Generator::commandCall(const CallExpr& c, const CommandInfo& info, bool discard) {
  if (c.args.size() > info.params.size()) internal("too many arguments for " + info.name);
  std::vector<const Expr*> exprs;
  std::vector<BaseType> types;
  for (size_t i = 0; i < c.args.size(); ++i) {
    exprs.push_back(c.args[i].get());
    types.push_back(valueType(info.params[i].type));
  }
  std::vector<Value> vals = operands(exprs, types);
  for (size_t i = c.args.size(); i < info.params.size(); ++i) {
    if (!info.params[i].hasDefault) internal("missing argument for " + info.name);
    vals.push_back(defaultValue(info.params[i]));
  }
  std::string code = info.linkName + "(";
  for (size_t i = 0; i < vals.size(); ++i) code += (i ? ", " : "") + vals[i].code;
  return callResult(code + ")", valueType(info.result), discard);
}

// Unlike a command's defaults, which are stored as text, a function's defaults are expressions.
// They join the given arguments in one operands call, so they are evaluated at each call site,
// after the given ones and under the same capture rules.
Value Generator::functionCall(const CallExpr& c, const Symbol& fn, bool discard) {
  const FunctionDecl& decl = *fn.function;
  if (c.args.size() > fn.params.size()) internal("too many arguments for " + fn.name.text);
  std::vector<const Expr*> exprs;
  std::vector<BaseType> types;
  for (size_t i = 0; i < fn.params.size(); ++i) {
    if (i < c.args.size()) {
      exprs.push_back(c.args[i].get());
    } else if (i < decl.params.size() && decl.params[i].defaultValue) {
      exprs.push_back(decl.params[i].defaultValue.get());
    } else {
      internal("missing argument for " + fn.name.text);
    }
    types.push_back(fn.params[i]->type.base);
  }
  std::vector<Value> vals = operands(exprs, types);
  std::string code = "_f" + fn.name.key + "(";
  for (size_t i = 0; i < vals.size(); ++i) code += (i ? ", " : "") + vals[i].code;
  code += ")";
  BaseType result = fn.type.base;
  // discard is ignored for objects: even an unused result needs a temporary, since flushPost has
  // to name it to release it.
  if (result == BaseType::Object) {
    // The result carries a reference of its own: let go of it once the statement is done.
    Value v = callResult(code, result, false);
    releaseAfterStatement(v.code);
    return v;
  }
  return callResult(code, result, discard);
}

// Int, Float and Str are nothing more than conversions, so Str of an integer becomes a
// __kxStrFromInt temporary, and Int of an integer adds no code at all.
Value Generator::builtinCall(const CallExpr& c, Builtin b) {
  if (c.args.size() != 1) internal("a built-in function takes one argument");
  const Expr& arg = *c.args[0];
  BaseType result = c.type.base;
  switch (b) {
    case Builtin::Int:
      return exprAs(arg, BaseType::Int);
    case Builtin::Float:
      return exprAs(arg, BaseType::Float);
    case Builtin::Str:
      return exprAs(arg, BaseType::String);
    case Builtin::Abs:
    case Builtin::Sgn: {
      // Anything that is not float is computed as an integer, so a string argument to Abs is
      // converted to a number first.
      if (result != BaseType::Float) result = BaseType::Int;
      Value v = exprAs(arg, result);
      const char* fnName = b == Builtin::Abs ? (result == BaseType::Float ? "__kxFAbs" : "__kxAbs")
                                             : (result == BaseType::Float ? "__kxFSgn" : "__kxSgn");
      return {std::string(fnName) + "(" + v.code + ")", result, v.stable};
    }
    default:
      internal("unknown built-in function");
  }
}

// Depends on the semantic pass having set both the symbol and callKind; a call left unresolved
// ends in an internal fault.
Value Generator::call(const CallExpr& c, bool discard) {
  const Symbol* s = c.symbol;
  if (!s) internal("unresolved call of " + c.name.text);
  switch (c.callKind) {
    case CallKind::Command:
      return commandCall(c, *s->command, discard);
    case CallKind::Function:
      return functionCall(c, *s, discard);
    case CallKind::Builtin: {
      Value v = builtinCall(c, s->builtin);
      if (discard) {
        // Inline code such as kx_f2i(x) would vanish if just dropped, so it is written out as a
        // temporary. A string is already in one and only needs its release.
        v = materialize(std::move(v));
        if (v.type == BaseType::String) line("__kxStrRelease(" + v.code + ");");
        return {"", BaseType::Void, true};
      }
      return v;
    }
    case CallKind::Array: {
      Value v = readLvalue(elementLvalue(c, *s) + member(s->type.base), s->type.base);
      // Reading a string element has already loaded it into a temporary, which must be released
      // when nobody consumes it.
      if (discard && v.type == BaseType::String) line("__kxStrRelease(" + v.code + ");");
      return v;
    }
    default:
      internal("unresolved call of " + c.name.text);
  }
}

// Both values must already have the same type, since only the type of a is looked at; binary
// ensures this by converting both to comparisonType.
Value Generator::compare(BinaryOp op, Value a, Value b) {
  BaseType t = a.type;
  const char* o = comparisonOp(op);
  bool stable = a.stable && b.stable;
  if (t == BaseType::String) {
    // The call consumes both strings and its result is then tested against zero, so a < b on text
    // becomes (r < 0), with r the temporary.
    std::string r = newTemp();
    line(declare(BaseType::Int, r, ("__kxStrCompare(" + a.code + ", " + b.code + ")").c_str()));
    return {"(" + r + " " + o + " 0)", BaseType::Int, true};
  }
  if (t == BaseType::Object) {
    std::string eq = "kx_objeq(" + a.code + ", " + b.code + ")";
    return {op == BinaryOp::Ne ? "(!" + eq + ")" : eq, BaseType::Int, stable};
  }
  return {"(" + a.code + " " + o + " " + b.code + ")", BaseType::Int, stable};
}

// Picks one type for both operands, converts them through operands, and then writes the operator.
// Comparisons and the logical operators choose their types separately, because their result type
// says nothing about their operands.
Value Generator::binary(const BinaryExpr& b) {
  BinaryOp op = b.op;
  BaseType lt = b.lhs->type.base, rt = b.rhs->type.base;
  if (isComparison(op)) {
    BaseType t = comparisonType(lt, rt);
    std::vector<Value> v = operands({b.lhs.get(), b.rhs.get()}, {t, t});
    return compare(op, std::move(v[0]), std::move(v[1]));
  }
  if (op == BinaryOp::And || op == BinaryOp::Or || op == BinaryOp::Xor) {
    auto asInt = [](BaseType t) { return t == BaseType::Int || t == BaseType::Float; };
    // These are C's bitwise operators, so both sides are evaluated whatever the first one gives,
    // and on integers they work bit by bit: 6 And 3 is 2.
    std::vector<Value> v =
        operands({b.lhs.get(), b.rhs.get()},
                 {asInt(lt) ? BaseType::Int : kTruth, asInt(rt) ? BaseType::Int : kTruth});
    const char* o = op == BinaryOp::And ? " & " : op == BinaryOp::Or ? " | " : " ^ ";
    return {"(" + v[0].code + o + v[1].code + ")", BaseType::Int, v[0].stable && v[1].stable};
  }
  BaseType t = b.type.base;
  // A power is computed in floats even for integer operands. The returned Value says Float, and
  // convert goes by that when the result is needed as an integer.
  if (op == BinaryOp::Pow) t = BaseType::Float;
  if (op == BinaryOp::Shl || op == BinaryOp::Shr || op == BinaryOp::Sar) t = BaseType::Int;
  if (t != BaseType::Int && t != BaseType::Float && t != BaseType::String) {
    internal("an operator without a numeric or string type");
  }
  // With text as the type, the other side is converted too: "n" + 5 turns 5 into a string through
  // __kxStrFromInt before the two are joined.
  std::vector<Value> v = operands({b.lhs.get(), b.rhs.get()}, {t, t});
  const std::string& x = v[0].code;
  const std::string& y = v[1].code;
  bool stable = v[0].stable && v[1].stable;
  if (t == BaseType::String) {
    if (op != BinaryOp::Add) internal("a string operator other than +");
    std::string r = newTemp();
    // The concatenation takes over both operand strings and yields a new one, which in turn needs
    // its own single consumer.
    line(declare(BaseType::String, r, ("__kxStrConcat(" + x + ", " + y + ")").c_str()));
    return {r, BaseType::String, true};
  }
  auto infix = [&](const char* o) { return Value{"(" + x + " " + o + " " + y + ")", t, stable}; };
  if (t == BaseType::Float) {
    switch (op) {
      case BinaryOp::Add:
        return infix("+");
      case BinaryOp::Sub:
        return infix("-");
      case BinaryOp::Mul:
        return infix("*");
      case BinaryOp::Div:
        return infix("/");
      case BinaryOp::Mod:
        return {"__kxFMod(" + x + ", " + y + ")", t, stable};
      case BinaryOp::Pow:
        return {"__kxFPow(" + x + ", " + y + ")", t, stable};
      default:
        internal("an integer operator on floats");
    }
  }
  // A divisor known at compile time to be neither 0 nor -1 divides in C directly, which lets
  // the optimiser use shifts and multiplications.
  const Expr& rhs = *b.rhs;
  // C leaves division by 0 undefined, and the lowest integer divided by -1 does not fit in 32
  // bits. Those two literals, and any divisor that is not a literal, go to kx_div or kx_mod: x / 4
  // stays (x / 4), while x / y becomes kx_div(x, y).
  bool plainDivisor = rhs.kind == ExprKind::IntLit && rhs.as<IntLitExpr>().value != 0 &&
                      rhs.as<IntLitExpr>().value != -1;
  switch (op) {
    case BinaryOp::Add:
      return infix("+");
    case BinaryOp::Sub:
      return infix("-");
    case BinaryOp::Mul:
      return infix("*");
    case BinaryOp::Div:
      if (plainDivisor) return infix("/");
      return {"kx_div(" + x + ", " + y + ")", t, stable};
    case BinaryOp::Mod:
      if (plainDivisor) return infix("%");
      return {"kx_mod(" + x + ", " + y + ")", t, stable};
    case BinaryOp::Shl:
      // The count is masked because C does not define shifts by 32 or more: 1 Shl 33 shifts by 1
      // and gives 2. Shifting as unsigned avoids undefined behaviour when bits reach the sign.
      return {"((int32_t)((uint32_t)" + x + " << (" + y + " & 31)))", t, stable};
    case BinaryOp::Shr:
      // The unsigned cast makes zeros come in from the left, so -8 Shr 1 is 2147483644.
      return {"((int32_t)((uint32_t)" + x + " >> (" + y + " & 31)))", t, stable};
    case BinaryOp::Sar:
      // Here the operand stays signed and gcc copies the sign bit, so -8 Sar 1 is -4.
      return {"(" + x + " >> (" + y + " & 31))", t, stable};
    default:
      internal("a float operator on integers");
  }
}

Value Generator::unary(const UnaryExpr& u) {
  switch (u.op) {
    case UnaryOp::Not: {
      std::string t = truth(*u.operand);
      // truth returns only text and no longer says whether it is stable, so the result is marked
      // unstable and gets captured if later code is written.
      return {"(!" + t + ")", BaseType::Int, false};
    }
    case UnaryOp::BitNot: {
      Value v = exprAs(*u.operand, BaseType::Int);
      return {"(~" + v.code + ")", BaseType::Int, v.stable};
    }
    case UnaryOp::Neg: {
      BaseType t = u.type.base == BaseType::Float ? BaseType::Float : BaseType::Int;
      Value v = exprAs(*u.operand, t);
      return {"(-" + v.code + ")", t, v.stable};
    }
    case UnaryOp::Plus:
    default:
      // A plus sign adds no operator, only a conversion to the type found by the analysis; without
      // such a type the operand keeps its own.
      return exprAs(*u.operand,
                    u.type.base == BaseType::Error ? u.operand->type.base : u.type.base);
  }
}

// Returns the code that reads the value, and appends to body_ whatever has to run before it.
// Callers with several operands must therefore go through operands, or the order of evaluation is
// lost.
Value Generator::expr(const Expr& e) {
  switch (e.kind) {
    case ExprKind::IntLit:
      return {intLiteral(e.as<IntLitExpr>().value), BaseType::Int, true};
    case ExprKind::FloatLit:
      return {floatLiteral(e.as<FloatLitExpr>().value), BaseType::Float, true};
    case ExprKind::StringLit: {
      // Each use of a literal gets a fresh temporary, because the consumer takes the string over
      // and a shared one would be consumed twice.
      std::string t = newTemp();
      line(declare(BaseType::String, t,
                   ("kx_str(" + stringConstant(e.as<StringLitExpr>().value) + ")").c_str()));
      return {t, BaseType::String, true};
    }
    case ExprKind::NullLit:
      return {"((struct kxobj *)0)", BaseType::Null, true};
    case ExprKind::Name: {
      const NameExpr& n = e.as<NameExpr>();
      const Symbol* s = n.symbol;
      if (!s) internal("unresolved name " + n.name.text);
      switch (s->kind) {
        case SymbolKind::Global:
        case SymbolKind::Local:
        case SymbolKind::Param:
          return readVariable(*s);
        case SymbolKind::Const:
          // The constant's value is a variant: integer and float are tried first, and what remains
          // must be a string, or std::get throws.
          if (const auto* i = std::get_if<int32_t>(&s->value))
            return {intLiteral(*i), BaseType::Int, true};
          if (const auto* f = std::get_if<float>(&s->value))
            return {floatLiteral(*f), BaseType::Float, true};
          {
            std::string t = newTemp();
            line(declare(
                BaseType::String, t,
                ("kx_str(" + stringConstant(std::get<std::string>(s->value)) + ")").c_str()));
            return {t, BaseType::String, true};
          }
        case SymbolKind::Command: {
          // A bare command name used as a value is a call without arguments. Every parameter then
          // needs a default, otherwise commandCall reports an internal fault.
          CallExpr c;
          c.name = n.name;
          return commandCall(c, *s->command, false);
        }
        case SymbolKind::Function: {
          CallExpr c;
          c.name = n.name;
          return functionCall(c, *s, false);
        }
        default:
          internal("a name that is not a value: " + n.name.text);
      }
    }
    case ExprKind::Call:
      return call(e.as<CallExpr>(), false);
    case ExprKind::Field: {
      const FieldExpr& f = e.as<FieldExpr>();
      return readLvalue(fieldLvalue(f) + member(e.type.base), e.type.base);
    }
    case ExprKind::Unary:
      return unary(e.as<UnaryExpr>());
    case ExprKind::Binary:
      return binary(e.as<BinaryExpr>());
    case ExprKind::New: {
      const NewExpr& n = e.as<NewExpr>();
      if (!n.decl) internal("New of an unknown type");
      // The new object is not queued for release as a function's result is: the temporary only
      // borrows it.
      return callResult("__kxObjNew(" + typeRef(n.decl) + ")", BaseType::Object, false);
    }
    case ExprKind::TypeList: {
      const TypeListExpr& t = e.as<TypeListExpr>();
      if (!t.decl) internal("First or Last of an unknown type");
      return callResult(
          std::string(t.last ? "__kxObjLast(" : "__kxObjFirst(") + typeRef(t.decl) + ")",
          BaseType::Object, false);
    }
    case ExprKind::Neighbour: {
      const NeighbourExpr& n = e.as<NeighbourExpr>();
      Value o = exprAs(*n.object, BaseType::Object);
      // The null check is nested in the call's argument, so it runs before the neighbour is looked
      // up.
      return callResult(
          std::string(n.before ? "__kxObjPrev(" : "__kxObjNext(") + liveObject(o) + ")",
          BaseType::Object, false);
    }
  }
  // Reached only by a kind the switch does not handle; internal never returns, so no value is
  // needed after it.
  internal("an expression of unknown kind");
}

}  // namespace kxc::codegen
