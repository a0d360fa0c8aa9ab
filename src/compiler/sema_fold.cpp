// Constant folding: the language's arithmetic, conversions and text forms computed at compile
// time exactly as compiled code and the runtime compute them (32-bit wrapping integers, single
// precision floats, halves to even, the runtime's number texts).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "compiler/sema_internal.h"

namespace kxc::sema {

// Only the 26 ASCII capitals change; digits, underscores and the bytes of multi-byte characters
// pass through, and the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int32_t floatToInt(float x) {
  // cvtss2si in round-to-nearest mode: an out-of-range value or NaN gives the "integer
  // indefinite" value.
  if (!(x >= -2147483648.0f && x < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
  // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4. A
  // bare cast would truncate.
  return static_cast<int32_t>(std::nearbyint(x));
}

BaseType constType(const ConstValue& v) {
  if (std::holds_alternative<int32_t>(v)) return BaseType::Int;
  if (std::holds_alternative<float>(v)) return BaseType::Float;
  return BaseType::String;
}

int32_t constToInt(const ConstValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return floatToInt(*f);
  return textToInt(std::get<std::string>(v));
}

float constToFloat(const ConstValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return static_cast<float>(*i);
  if (auto* f = std::get_if<float>(&v)) return *f;
  return textToFloat(std::get<std::string>(v));
}

std::string constToText(const ConstValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return intToText(*i);
  if (auto* f = std::get_if<float>(&v)) return floatToText(*f);
  return std::get<std::string>(v);
}

// Text is true when it is not empty, whatever it spells, so "0" is true. For floats, -0.0 is false
// and NaN is true, because NaN differs from 0.
bool constTruth(const ConstValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i != 0;
  if (auto* f = std::get_if<float>(&v)) return *f != 0.0f;
  return !std::get<std::string>(v).empty();
}

// A target other than Int, Float or String returns the value unchanged, so the result has type
// `to` only for those three.
ConstValue convertConst(const ConstValue& v, BaseType to) {
  switch (to) {
    case BaseType::Int:
      return constToInt(v);
    case BaseType::Float:
      return constToFloat(v);
    case BaseType::String:
      return constToText(v);
    default:
      return v;
  }
}

namespace {

// Signed overflow is undefined in C++, while unsigned arithmetic wraps modulo 2^32. The folders
// compute through u() and turn the bits back with s(), so 2147483647 + 1 gives -2147483648.
uint32_t u(int32_t v) {
  return static_cast<uint32_t>(v);
}
int32_t s(uint32_t v) {
  return static_cast<int32_t>(v);
}

// The operand of a bitwise operator: integers as they are, floats rounded, and for And, Or and
// Xor a text counts by its truth (1 or 0).
int32_t bitOperand(const ConstValue& v) {
  if (std::holds_alternative<std::string>(v)) return constTruth(v) ? 1 : 0;
  return constToInt(v);
}

}  // namespace

// An empty result means the operator does not take this operand. Only Not accepts text.
std::optional<ConstValue> foldUnary(UnaryOp op, const ConstValue& v) {
  bool text = std::holds_alternative<std::string>(v);
  switch (op) {
    case UnaryOp::Neg:
      if (text) return std::nullopt;
      if (auto* f = std::get_if<float>(&v)) return -*f;
      // Subtracting from 0u keeps the smallest integer defined: -(-2147483648) wraps to itself.
      return s(0u - u(std::get<int32_t>(v)));
    case UnaryOp::Plus:
      if (text) return std::nullopt;
      return v;
    case UnaryOp::BitNot:
      if (text) return std::nullopt;
      // A float is rounded to an integer first: for 2.5 that is ~2, or -3.
      return ~constToInt(v);
    case UnaryOp::Not:
      return constTruth(v) ? 0 : 1;
  }
  return std::nullopt;
}

// On an empty result, error tells why: an integer division that cannot be computed, or NotFoldable
// for operands the operator does not take. On success it stays None.
std::optional<ConstValue> foldBinary(BinaryOp op, const ConstValue& a, const ConstValue& b,
                                     FoldError& error) {
  error = FoldError::None;
  // Text is tested before real in the cases below, so a float paired with a text is handled as
  // text.
  bool text = std::holds_alternative<std::string>(a) || std::holds_alternative<std::string>(b);
  bool real = std::holds_alternative<float>(a) || std::holds_alternative<float>(b);
  switch (op) {
    case BinaryOp::Eq:
    case BinaryOp::Ne:
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge: {
      int c;
      if (text) {
        c = compareText(constToText(a), constToText(b));
      } else if (real) {
        // An integer compared with a float is narrowed to single precision, so 16777217 equals
        // 16777216.0.
        float x = constToFloat(a), y = constToFloat(b);
        // NaN compares unequal and unordered, as the processor's comparison does.
        if (x != x || y != y) return op == BinaryOp::Ne ? 1 : 0;
        c = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        int32_t x = std::get<int32_t>(a), y = std::get<int32_t>(b);
        c = x < y ? -1 : (x > y ? 1 : 0);
      }
      switch (op) {
        case BinaryOp::Eq:
          return c == 0 ? 1 : 0;
        case BinaryOp::Ne:
          return c != 0 ? 1 : 0;
        case BinaryOp::Lt:
          return c < 0 ? 1 : 0;
        case BinaryOp::Gt:
          return c > 0 ? 1 : 0;
        case BinaryOp::Le:
          return c <= 0 ? 1 : 0;
        default:
          return c >= 0 ? 1 : 0;
      }
    }
    case BinaryOp::And:
    case BinaryOp::Or:
    case BinaryOp::Xor: {
      int32_t x = bitOperand(a), y = bitOperand(b);
      // These work on bits, not on truth: 2 And 1 is 0, although both operands are true. A
      // non-empty text And 2 is also 0, since the text counts as 1.
      if (op == BinaryOp::And) return x & y;
      if (op == BinaryOp::Or) return x | y;
      return x ^ y;
    }
    case BinaryOp::Shl:
    case BinaryOp::Shr:
    case BinaryOp::Sar: {
      // Leaving the switch here ends at the NotFoldable exit at the bottom.
      if (text) break;
      // The processor takes a shift count modulo 32.
      int32_t x = constToInt(a), n = constToInt(b) & 31;
      if (op == BinaryOp::Shl) return s(u(x) << n);
      // Shr fills with zeros and Sar with the sign bit: -8 shifted by 1 gives 2147483644 with Shr
      // and -4 with Sar.
      if (op == BinaryOp::Shr) return s(u(x) >> n);
      return x >> n;
    }
    case BinaryOp::Pow:
      if (text) break;
      // The result is a float even for two integers: 2 to the power 3 folds to 8.0.
      return std::pow(constToFloat(a), constToFloat(b));
    case BinaryOp::Add:
      // One text operand is enough to make Add a concatenation; the other is converted to its
      // text.
      if (text) return constToText(a) + constToText(b);
      [[fallthrough]];
    case BinaryOp::Sub:
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Mod: {
      if (text) break;
      if (real) {
        float x = constToFloat(a), y = constToFloat(b);
        // Float division by zero is no error here: it yields an infinity or NaN. fmod keeps the
        // sign of the dividend, so -7.5 Mod 2 is -1.5.
        switch (op) {
          case BinaryOp::Add:
            return x + y;
          case BinaryOp::Sub:
            return x - y;
          case BinaryOp::Mul:
            return x * y;
          case BinaryOp::Div:
            return x / y;
          default:
            return std::fmod(x, y);
        }
      }
      // Text and float operands have been dealt with above, so both values hold integers and
      // std::get cannot throw.
      int32_t x = std::get<int32_t>(a), y = std::get<int32_t>(b);
      switch (op) {
        case BinaryOp::Add:
          return s(u(x) + u(y));
        case BinaryOp::Sub:
          return s(u(x) - u(y));
        case BinaryOp::Mul:
          return s(u(x) * u(y));
        case BinaryOp::Div:
          if (y == 0) {
            error = FoldError::DivideByZero;
            return std::nullopt;
          }
          // The smallest integer divided by -1 would be 2147483648, which does not fit, so it is
          // reported before any division is done.
          if (y == -1) {
            if (x == std::numeric_limits<int32_t>::min()) {
              error = FoldError::DivideOverflow;
              return std::nullopt;
            }
            return -x;
          }
          // Division truncates toward zero and the remainder takes the sign of the dividend: -7 /
          // 2 is -3 and -7 Mod 2 is -1.
          return x / y;
        default:
          if (y == 0) {
            error = FoldError::DivideByZero;
            return std::nullopt;
          }
          if (y == -1) return 0;  // every remainder by -1 is 0, the smallest integer's too
          return x % y;
      }
    }
  }
  error = FoldError::NotFoldable;
  return std::nullopt;
}

std::optional<ConstValue> foldBuiltin(Builtin b, const ConstValue& v) {
  switch (b) {
    case Builtin::Int:
      return constToInt(v);
    case Builtin::Float:
      return constToFloat(v);
    case Builtin::Str:
      return constToText(v);
    case Builtin::Abs:
      // The absolute value of the smallest integer wraps to itself and stays negative.
      if (auto* i = std::get_if<int32_t>(&v)) return *i < 0 ? s(0u - u(*i)) : *i;
      if (auto* f = std::get_if<float>(&v)) return *f >= 0 ? *f : -*f;
      return std::nullopt;
    case Builtin::Sgn:
      if (auto* i = std::get_if<int32_t>(&v)) return *i > 0 ? 1 : (*i < 0 ? -1 : 0);
      // The sign of a float is again a float; NaN fails both comparisons and gives 0.0.
      if (auto* f = std::get_if<float>(&v)) return *f > 0 ? 1.0f : (*f < 0 ? -1.0f : 0.0f);
      return std::nullopt;
    case Builtin::None:
      break;
  }
  return std::nullopt;
}

// Each literal gets its type along with its value, and the caller's range, so the node can stand
// where the folded expression stood.
ExprPtr makeLiteral(const ConstValue& v, SourceRange range) {
  ExprPtr e;
  if (auto* i = std::get_if<int32_t>(&v)) {
    auto lit = std::make_unique<IntLitExpr>();
    lit->value = *i;
    lit->type = Type{BaseType::Int};
    e = std::move(lit);
  } else if (auto* f = std::get_if<float>(&v)) {
    auto lit = std::make_unique<FloatLitExpr>();
    lit->value = *f;
    lit->type = Type{BaseType::Float};
    e = std::move(lit);
  } else {
    auto lit = std::make_unique<StringLitExpr>();
    lit->value = std::get<std::string>(v);
    lit->type = Type{BaseType::String};
    e = std::move(lit);
  }
  e->range = range;
  return e;
}

// Looks only at the node itself: a negation around a literal yields nothing until it has been
// folded into a literal.
std::optional<ConstValue> literalValue(const Expr& e) {
  switch (e.kind) {
    case ExprKind::IntLit:
      return e.as<IntLitExpr>().value;
    case ExprKind::FloatLit:
      return e.as<FloatLitExpr>().value;
    case ExprKind::StringLit:
      return e.as<StringLitExpr>().value;
    default:
      return std::nullopt;
  }
}

size_t editDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: insertions, deletions, substitutions and swaps of neighbours.
  const size_t n = a.size(), m = b.size();
  // Three rows of the distance table are enough: cur is built from prev, and a swap looks back two
  // rows to prev2, which is read only once i > 1.
  std::vector<size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
  for (size_t j = 0; j <= m; ++j) prev[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // Two crossed neighbours cost one edit instead of two substitutions: "pirnt" to "print" is
      // 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        cur[j] = std::min(cur[j], prev2[j - 2] + 1);
    }
    // The two swaps rotate the rows: prev becomes prev2, cur becomes prev, and the oldest row is
    // reused as scratch. The finished row is therefore in prev after the loop, and for an empty a
    // it still holds the initial 0..m.
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return prev[m];
}

// Decides whether distance d is small enough for key: keys of 3 or 4 bytes allow one edit, longer
// ones two. Shorter keys never match, since one edit would change half of them or more, and
// neither does an exact match.
bool nearEnough(std::string_view key, size_t d) {
  if (d == 0) return false;
  if (key.size() <= 2) return false;
  return d <= (key.size() <= 4 ? 1u : 2u);
}

}  // namespace kxc::sema
