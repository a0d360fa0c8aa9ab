// Statements: assignments and their targets, declarations of locals, loops and their variables,
// Select, jumps to labels, Data reading, arrays re-dimensioned and the object statements.
#include "compiler/sema_internal.h"

namespace kxc::sema {

namespace {

// Checks the statements of the main program or of one function against the declared names and
// types, and writes what it resolves (symbols, label targets, type declarations) back into the
// tree. `stmt` picks the work by statement kind and calls `block` again for nested bodies, with
// one `Scope` passed down throughout. Assignments and Read resolve their destination through
// `target`, which hands plain variables to `writeVar`. The Error type marks what could not be
// typed, and checks pass it over so that one mistake is not reported twice. Labels, arrays and
// globals must be declared before the walk, since lookups here expect to find them.
bool isObjectLike(BaseType b) {
  return b == BaseType::Object || b == BaseType::Null;
}

}  // namespace

void Analyzer::block(Block& b, Scope& scope) {
  // A statement the parser could not build is null; it is skipped because `stmt` needs a real
  // node.
  for (StmtPtr& s : b)
    if (s) stmt(*s, scope);
}

// Tells whether a Case value `b` can be tested against the subject `a`, and reports it when not.
// An Error on either side passes.
bool Analyzer::comparable(Type a, Type b, SourceLoc loc, const std::string& what) {
  if (a.base == BaseType::Error || b.base == BaseType::Error) return true;
  bool ao = isObjectLike(a.base), bo = isObjectLike(b.base);
  // Objects and Null compare only among themselves, and two objects must share one type. With a
  // subject of type Enemy, Null passes, while the number 3 or an object of another type is
  // reported. Numbers and strings mix freely.
  if (ao != bo ||
      (a.base == BaseType::Object && b.base == BaseType::Object && a.custom != b.custom)) {
    diags_.error(loc, what + ": cannot compare " + describe(b) + " with " + describe(a));
    return false;
  }
  return true;
}

void Analyzer::stmt(Stmt& s, Scope& scope) {
  switch (s.kind) {
    case StmtKind::Assign: {
      auto& a = s.as<AssignStmt>();
      std::string place;
      // The target comes before the value, so a variable that this assignment creates already
      // exists when the right-hand side is analysed.
      Type t = target(a.target, scope, place);
      Type v = expr(a.value, scope);
      if (v.base == BaseType::Object && v.custom && t.base == BaseType::Int &&
          a.target->kind == ExprKind::Name) {
        // `i = New Enemy` where `i` first appears: it was meant as an object variable.
        const NameExpr& n = a.target->as<NameExpr>();
        const SourceLoc& declared = n.symbol ? n.symbol->name.range.begin : SourceLoc{};
        const SourceLoc& here = n.name.range.begin;
        // The symbol's declaration standing at this very spot means that this assignment has just
        // created it. File, line and column must all agree, since two files can hold a name at the
        // same line and column. A variable declared earlier gets the ordinary conversion message
        // below.
        if (n.symbol && n.name.tag.kind == TagKind::None && declared.file == here.file &&
            declared.line == here.line && declared.col == here.col) {
          diags_.error(locOf(a.value), "expected " + describe(t) + " for " + place + ", found " +
                                           describe(v) + " (write " + n.name.text + "." +
                                           v.custom->name.text + " to make it an object variable)");
          // Leaves before `convertible`, which would report the same mismatch a second time.
          break;
        }
      }
      convertible(v, t, locOf(a.value), place);
      break;
    }
    case StmtKind::Call: {
      auto& c = s.as<CallStmt>();
      if (!c.call) break;
      // `callExpr` takes an `ExprPtr` it may replace, so ownership moves out of the statement and
      // back again. The cast back relies on the node still being a `CallExpr` when the call stands
      // as a statement.
      ExprPtr call(std::move(c.call));
      callExpr(call, scope, true);
      c.call.reset(static_cast<CallExpr*>(call.release()));
      break;
    }
    case StmtKind::If: {
      auto& i = s.as<IfStmt>();
      condition(i.cond, scope);
      block(i.then, scope);
      for (ElseIf& e : i.elseIfs) {
        condition(e.cond, scope);
        block(e.body, scope);
      }
      block(i.otherwise, scope);
      break;
    }
    case StmtKind::While: {
      auto& w = s.as<WhileStmt>();
      condition(w.cond, scope);
      ++scope.loopDepth;
      block(w.body, scope);
      --scope.loopDepth;
      break;
    }
    case StmtKind::Repeat: {
      auto& r = s.as<RepeatStmt>();
      ++scope.loopDepth;
      block(r.body, scope);
      --scope.loopDepth;
      // The condition is analysed after the body, in the order it runs, so variables first
      // assigned in the body are known to it. It is null for a Repeat with no end condition.
      if (r.until) condition(r.until, scope);
      break;
    }
    case StmtKind::For:
      forStmt(s.as<ForStmt>(), scope);
      break;
    case StmtKind::ForEach:
      forEachStmt(s.as<ForEachStmt>(), scope);
      break;
    case StmtKind::Exit:
      // The depth belongs to the scope, so a function starts from its own zero. Select does not
      // change it: an Exit in a Case body is accepted only when a loop surrounds the Select.
      if (scope.loopDepth == 0)
        diags_.error(s.range.begin,
                     "'Exit' is not inside a loop: it leaves a For, For Each, While or Repeat");
      break;
    case StmtKind::Select:
      selectStmt(s.as<SelectStmt>(), scope);
      break;
    case StmtKind::Goto:
    case StmtKind::Gosub:
      jumpStmt(s.as<GotoStmt>(), scope);
      break;
    case StmtKind::Return: {
      auto& r = s.as<ReturnStmt>();
      // A bare Return needs no check, whether it ends a Gosub or a function.
      if (!r.value) break;
      Type t = expr(r.value, scope);
      // The value was analysed even here, so mistakes inside it are reported; the message about
      // the Return itself is added only when the value had a proper type.
      if (!scope.fn) {
        if (t.base != BaseType::Error)
          diags_.error(locOf(r.value),
                       "'Return' in the main program returns from a Gosub; it takes no value");
        break;
      }
      convertible(t, scope.fnSym->type, locOf(r.value),
                  "the result of '" + scope.fnSym->name.text + "'");
      break;
    }
    case StmtKind::Read:
      for (ExprPtr& t : s.as<ReadStmt>().targets) {
        std::string place;
        Type tt = target(t, scope, place);
        // Error is not object-like, so a target that `target` already refused brings no second
        // message.
        if (isObjectLike(tt.base))
          diags_.error(locOf(t),
                       "'Read' reads numbers and strings; " + place + " is " + describe(tt));
      }
      break;
    case StmtKind::Restore:
      restoreStmt(s.as<RestoreStmt>(), scope);
      break;
    case StmtKind::Local:
      localDecl(s.as<DeclStmt>(), scope);
      break;
    case StmtKind::Global:
      if (scope.fn) break;  // reported with the declarations
      // The symbols were made with the declarations; only the initialisers are left to check. One
      // is analysed even when its variable has no symbol, so that the names in it are still
      // resolved.
      for (VarDecl& v : s.as<DeclStmt>().vars) {
        if (!v.init) continue;
        Type t = expr(v.init, scope);
        if (v.symbol) convertible(t, v.symbol->type, locOf(v.init), "'" + v.name.text + "'");
      }
      break;
    case StmtKind::Dim:
      dimStmt(s.as<DimStmt>(), scope);
      break;
    case StmtKind::Delete:
      objectOperand(s.as<DeleteStmt>().object, scope, "'Delete'");
      break;
    case StmtKind::DeleteEach: {
      auto& d = s.as<DeleteEachStmt>();
      Type t = typeByName(d.typeName.text, d.typeName.range.begin, true);
      // An unknown type name leaves `decl` unset; `typeByName` was asked to report it.
      if (t.base == BaseType::Object) d.decl = t.custom;
      break;
    }
    case StmtKind::Insert: {
      auto& in = s.as<InsertStmt>();
      Type a = expr(in.object, scope);
      Type b = expr(in.target, scope);
      const char* what = in.before ? "'Insert ... Before'" : "'Insert ... After'";
      bool ok = true;
      for (auto* side : {&in.object, &in.target}) {
        if (!*side) continue;
        // The type is read from the node so that one loop serves both operands. Null is refused
        // here, because only a value typed as an object can be placed in a list or mark a
        // position.
        Type t = (*side)->type;
        if (t.base != BaseType::Object && t.base != BaseType::Error) {
          diags_.error(locOf((*side)), std::string(what) + " needs objects; found " + describe(t));
          ok = false;
        }
      }
      // Types are compared only when both sides are objects, so an operand reported above does not
      // lead to a further message.
      if (ok && a.base == BaseType::Object && b.base == BaseType::Object && a.custom != b.custom)
        diags_.error(locOf(in.target), std::string(what) + " needs two objects of one type; " +
                                           "found " + describe(a) + " and " + describe(b));
      break;
    }
    case StmtKind::Include:
      // The included statements share the includer's scope: its variables, labels and loop depth.
      block(s.as<IncludeStmt>().body, scope);
      break;
    case StmtKind::Label:
      // Code after a label may be reached by Goto or Gosub from anywhere, after a Dim too.
      if (!scope.fn) mainLabelSeen_ = true;
      break;
    // Nothing is checked at this point of the walk. A function's body in particular is not
    // entered, as it must not be analysed in the scope of the code around it.
    case StmtKind::End:
    case StmtKind::Data:
    case StmtKind::Const:
    case StmtKind::Type:
    case StmtKind::Function:
      break;
  }
}

// Stricter than `isObjectLike`: a Null operand is reported, and only Error passes in silence.
void Analyzer::objectOperand(ExprPtr& e, Scope& scope, const char* what) {
  Type t = expr(e, scope);
  if (t.base != BaseType::Object && t.base != BaseType::Error)
    diags_.error(locOf(e), std::string(what) + " needs an object; found " + describe(t));
}

// Resolves a variable that is about to be written, creating an implicit local when the name is
// unknown. Gives null once the write is refused; the node's type then stays Error, as set on
// entry.
Symbol* Analyzer::writeVar(NameExpr& n, Scope& scope) {
  n.type = Type{BaseType::Error};
  Symbol* sym = findVar(scope, n.name.key);
  if (!sym) {
    // A command that takes arguments may lend its name to a variable; one without cannot.
    const CommandInfo* cmd = commands_.find(n.name.key);
    if (cmd && cmd->params.empty()) {
      diags_.error(n.name.range.begin, "'" + cmd->name +
                                           "' is a command; it cannot be assigned (Local or "
                                           "Global makes a variable of that name)");
      return nullptr;
    }
    // The tag decides the type of the new variable, and no tag means integer: a first `x = 2.5`
    // makes `x` an integer, not a float.
    sym = newLocal(scope, n.name, declaredType(n.name), true);
  } else {
    // Only a later use is a reference; the use that creates a variable serves as its declaration.
    sym->references.push_back(n.name.range);
  }
  // Set before the checks below, so a refused name still leads to its symbol. A non-null `symbol`
  // therefore does not mean that the write was accepted.
  n.symbol = sym;
  if (sym->kind == SymbolKind::Const) {
    diags_.error(n.name.range.begin,
                 "'" + sym->name.text + "' is a constant; it cannot be assigned");
    return nullptr;
  }
  if (!checkVarTag(*sym, n.name)) return nullptr;
  // Reached only by an accepted write; a refused one does not count as an assignment.
  sym->everAssigned = true;
  n.type = sym->type;
  return sym;
}

// Gives the type a stored value must have and fills `place` with the wording for messages. `place`
// stays empty for a null node or one that cannot be assigned.
Type Analyzer::target(ExprPtr& e, Scope& scope, std::string& place) {
  if (!e) return Type{BaseType::Error};
  switch (e->kind) {
    case ExprKind::Name: {
      auto& n = e->as<NameExpr>();
      place = "'" + n.name.text + "'";
      Symbol* sym = writeVar(n, scope);
      return sym ? sym->type : Type{BaseType::Error};
    }
    case ExprKind::Call: {
      auto& c = e->as<CallExpr>();
      place = "an element of '" + c.name.text + "'";
      auto a = arrays_.find(c.name.key);
      if (a != arrays_.end()) {
        e->type = arrayElement(c, *a->second, scope);
        return e->type;
      }
      // The arguments are analysed although the target is refused, so that mistakes and names in
      // them are not lost.
      for (ExprPtr& arg : c.args) expr(arg, scope);
      // The prefix keeps this key apart from the "dim:" and "label:" keys in the same set, so a
      // name can be reported once for each kind of mistake.
      if (reportOnce(scope, "array:" + c.name.key)) {
        if (functions_.count(c.name.key) || commands_.find(c.name.key) ||
            builtins_.count(c.name.key))
          diags_.error(c.name.range.begin,
                       "'" + c.name.text + "' is not an array; a call cannot be assigned");
        else
          diags_.error(c.name.range.begin,
                       "'" + c.name.text + "' is not an array: no Dim declares it");
      }
      e->type = Type{BaseType::Error};
      return e->type;
    }
    case ExprKind::Field: {
      auto& f = e->as<FieldExpr>();
      place = "the field '" + f.field.text + "'";
      e->type = fieldExpr(f, scope);
      return e->type;
    }
    default:
      diags_.error(locOf(e), "only a variable, an array element or a field can be assigned");
      e->type = Type{BaseType::Error};
      return e->type;
  }
}

// Declares each variable unless its name is taken. A refused one leaves `sym` null, but its
// initialiser is still analysed.
void Analyzer::localDecl(DeclStmt& d, Scope& scope) {
  for (VarDecl& v : d.vars) {
    const std::string& key = v.name.key;
    Symbol* sym = nullptr;
    auto mine = scope.vars.find(key);
    if (mine != scope.vars.end()) {
      Symbol& old = *mine->second;
      if (old.kind == SymbolKind::Param)
        diags_.error(v.name.range.begin, "'" + v.name.text + "' is a parameter of '" +
                                             scope.fnSym->name.text +
                                             "'; it cannot be declared again");
      else
        diags_.error(v.name.range.begin, "'" + v.name.text + "' is already declared at " +
                                             where(old.name.range.begin, v.name.range.begin));
    } else if (auto g = topVars_.find(key); g != topVars_.end() && !scope.fn) {
      // Only the main program is refused here; a function may hide a global or a constant and gets
      // a warning instead.
      Symbol& top = *g->second;
      diags_.error(v.name.range.begin,
                   "'" + v.name.text + "' is " +
                       (top.kind == SymbolKind::Const ? "a constant" : "a Global") +
                       " (declared at " + where(top.name.range.begin, v.name.range.begin) +
                       "); the main program cannot declare a Local of that name");
    } else {
      // A match can only mean a function's scope at this point, as the branch above took the main
      // program's case.
      if (g != topVars_.end())
        diags_.warning(v.name.range.begin,
                       "Local '" + v.name.text + "' hides the " +
                           (g->second->kind == SymbolKind::Const ? "constant" : "Global") +
                           " declared at " +
                           where(g->second->name.range.begin, v.name.range.begin));
      // The local enters the scope before its initialiser is analysed, so a lookup of the same
      // name there already has the new local in view.
      sym = newLocal(scope, v.name, declaredType(v.name), false);
      if (v.init) sym->everAssigned = true;
      v.symbol = sym;
    }
    if (v.init) {
      Type t = expr(v.init, scope);
      if (sym) convertible(t, sym->type, locOf(v.init), "'" + v.name.text + "'");
    }
  }
}

void Analyzer::forStmt(ForStmt& f, Scope& scope) {
  if (!f.var) {
    block(f.body, scope);
    return;
  }
  // The variable is resolved as a write before the bounds, so an undeclared one becomes an
  // implicit local here.
  Symbol* v = writeVar(*f.var, scope);
  Type vt = v ? v->type : Type{BaseType::Error};
  if (vt.base != BaseType::Int && vt.base != BaseType::Float && vt.base != BaseType::Error) {
    diags_.error(locOf(f.var), "the For variable '" + f.var->name.text +
                                   "' must be an integer or a float; it is " + describe(vt));
    // With Error in place, the Step below is not converted to a type that cannot count.
    vt = Type{BaseType::Error};
  }
  const std::string var = "the For variable '" + f.var->name.text + "'";
  Type first = expr(f.first, scope);
  convertible(first, vt, locOf(f.first), var);
  Type last = expr(f.last, scope);
  convertible(last, vt, locOf(f.last), var);
  if (f.step) {
    Type st = expr(f.step, scope);
    if (st.base != BaseType::Error) {
      // `expr` can replace the node with its folded literal, so a Step written as constant
      // arithmetic can qualify as well as a plain number.
      auto value = literalValue(*f.step);
      if (!value) {
        diags_.error(locOf(f.step), "the Step of a For loop must be a constant; found " +
                                        describe(st) + " computed at run time");
      } else if (convertible(st, vt, locOf(f.step), "the Step of " + var) &&
                 vt.base != BaseType::Error) {
        // The step in the loop variable's own type, so its sign is the one the loop tests.
        ConstValue step = convertConst(*value, vt.base);
        // Tested after conversion, because rounding can lose the step. Step 0.4 for an integer
        // variable converts to 0 while the written value is not zero, so the message quotes 0.4; a
        // Step written as 0 gets the shorter message.
        if (!constTruth(step)) {
          // `sourceText` is empty when the expression spans lines; the text of the value then
          // stands in for it.
          std::string written = sourceText(f.step->range);
          if (written.empty()) written = constToText(*value);
          diags_.warning(locOf(f.step), constTruth(*value)
                                            ? "the Step " + written + " is 0 for " + describe(vt) +
                                                  " '" + f.var->name.text + "': the loop never ends"
                                            : "the Step is 0: the loop never ends");
        }
        // The literal is replaced even when it is zero, since that is only a warning. It keeps the
        // old range, so later messages still point at the written Step.
        f.step = makeLiteral(step, f.step->range);
      }
    }
  }
  ++scope.loopDepth;
  block(f.body, scope);
  --scope.loopDepth;
}

// Resolves the type first, then the variable, which must hold objects of exactly that type. It
// does not use `writeVar`, because an undeclared name without a tag must not become an integer
// here.
void Analyzer::forEachStmt(ForEachStmt& f, Scope& scope) {
  Type t = typeByName(f.typeName.text, f.typeName.range.begin, true);
  if (t.base == BaseType::Object) f.decl = t.custom;
  if (!f.var) {
    block(f.body, scope);
    return;
  }
  NameExpr& n = *f.var;
  n.type = Type{BaseType::Error};
  Symbol* sym = findVar(scope, n.name.key);
  if (!sym) {
    if (n.name.tag.kind == TagKind::None) {
      // When the type name itself is unknown there is nothing to suggest, and that mistake was
      // reported above.
      if (t.base == BaseType::Object)
        diags_.error(n.name.range.begin, "the For Each variable '" + n.name.text +
                                             "' is not declared; write " + n.name.text + "." +
                                             t.custom->name.text + " to declare it");
    } else {
      sym = newLocal(scope, n.name, declaredType(n.name), true);
    }
  } else {
    sym->references.push_back(n.name.range);
    if (sym->kind == SymbolKind::Const) {
      diags_.error(n.name.range.begin,
                   "'" + sym->name.text + "' is a constant; it cannot be assigned");
      // Clearing `sym` skips the block below, so a refused variable gets no symbol on its node and
      // is not marked as assigned.
      sym = nullptr;
    } else if (!checkVarTag(*sym, n.name)) {
      sym = nullptr;
    }
  }
  if (sym) {
    n.symbol = sym;
    sym->everAssigned = true;
    // Compared only when both types are known. On a mismatch the node keeps its symbol but its
    // type stays Error.
    if (t.base == BaseType::Object && sym->type.base != BaseType::Error && !(sym->type == t)) {
      diags_.error(n.name.range.begin, "'" + sym->name.text + "' is " + describe(sym->type) + " (" +
                                           withTag(sym->name) + ", declared at " +
                                           where(sym->name.range.begin, n.name.range.begin) +
                                           "); For Each " + t.custom->name.text + " needs " +
                                           describe(t));
    } else {
      n.type = sym->type;
    }
  }
  ++scope.loopDepth;
  block(f.body, scope);
  --scope.loopDepth;
}

// The subject is analysed once, and each Case value is compared with its type, not with the other
// values. Repeated values are not looked for.
void Analyzer::selectStmt(SelectStmt& s, Scope& scope) {
  Type subject = expr(s.subject, scope);
  for (Case& c : s.cases) {
    for (ExprPtr& v : c.values) {
      Type t = expr(v, scope);
      comparable(subject, t, locOf(v), "this Case value");
    }
    block(c.body, scope);
  }
  block(s.otherwise, scope);
}

// Checks the bounds, finds the array's symbol, and compares a repeated Dim with the one that
// declared the array.
void Analyzer::dimStmt(DimStmt& d, Scope& scope) {
  for (DimDecl& dd : d.arrays) {
    for (ExprPtr& b : dd.bounds) {
      Type t = expr(b, scope);
      convertible(t, Type{BaseType::Int}, locOf(b), "a bound of '" + dd.name.text + "'");
    }
    Symbol* a = nullptr;
    if (!scope.fn) {
      // In the main program the symbol was attached when the array was declared; it may be null,
      // and the Dim is then passed over below. A function has to look the array up by name, since
      // it cannot declare one.
      a = dd.symbol;
    } else if (auto it = arrays_.find(dd.name.key); it != arrays_.end()) {
      a = it->second;
      dd.symbol = a;
    } else {
      if (reportOnce(scope, "dim:" + dd.name.key))
        diags_.error(dd.name.range.begin,
                     "no Dim of the main program declares '" + dd.name.text +
                         "'; a Dim inside a function can only re-dimension such an array");
      continue;
    }
    if (!a) continue;
    // A different position means that this Dim repeats an earlier one and must agree with it in
    // tag and number of dimensions. At the same position it is the declaration itself, with
    // nothing to compare.
    if (a->name.range.begin.line != dd.name.range.begin.line ||
        a->name.range.begin.col != dd.name.range.begin.col ||
        a->name.range.begin.file != dd.name.range.begin.file) {
      a->references.push_back(dd.name.range);
      if (dd.name.tag.kind != TagKind::None && !tagMatches(dd.name.tag, a->type))
        diags_.error(dd.name.range.begin, "'" + a->name.text + "' is an array of " +
                                              describeMany(a->type) + " (" + withTag(a->name) +
                                              ", declared at " +
                                              where(a->name.range.begin, dd.name.range.begin) +
                                              "); it cannot be dimensioned as " + withTag(dd.name));
      if (static_cast<int>(dd.bounds.size()) != a->dims)
        diags_.error(dd.name.range.begin,
                     "'" + a->name.text + "' has " + std::to_string(a->dims) +
                         (a->dims == 1 ? " dimension" : " dimensions") + " (declared at " +
                         where(a->name.range.begin, dd.name.range.begin) + "); this Dim gives " +
                         std::to_string(dd.bounds.size()));
    }
    // Recorded after the bounds were analysed, so an array does not count as dimensioned inside
    // its own bounds. A mismatch reported above does not prevent it.
    dimmed_.insert(a);
  }
}

// Gives the label closest to `key` as it was written in the source, or an empty string when none
// is near enough.
std::string Analyzer::nearestLabel(const std::unordered_map<std::string, Symbol*>& labels,
                                   const std::string& key) const {
  std::string best;
  size_t bestD = SIZE_MAX;
  for (const auto& [k, sym] : labels) {
    size_t d = editDistance(key, k);
    // The map's order is not fixed, so ties go to the name that sorts first and the message stays
    // the same from run to run. For "loop3", with "loop1" and "loop2" both one edit away, "loop1"
    // wins.
    if (nearEnough(key, d) && (d < bestD || (d == bestD && sym->name.text < best)))
      bestD = d, best = sym->name.text;
  }
  return best;
}

// Only labels of the same scope can be reached. They must all be collected before the walk, or a
// jump forward would fail.
void Analyzer::jumpStmt(GotoStmt& g, Scope& scope) {
  auto it = scope.labels.find(g.label.key);
  if (it != scope.labels.end()) {
    g.target = it->second;
    it->second->references.push_back(g.label.range);
    return;
  }
  // `restoreStmt` uses the same key, so a missing label named by both a Goto and a Restore in one
  // scope is reported once.
  if (!reportOnce(scope, "label:" + g.label.key)) return;
  std::string here =
      scope.fn ? "the function '" + scope.fnSym->name.text + "'" : std::string("the main program");
  std::string msg = "there is no label '." + g.label.text + "' in " + here;
  std::string near = nearestLabel(scope.labels, g.label.key);
  auto other = allLabels_.find(g.label.key);
  // A label of exactly this name in another scope explains the mistake better than a similar
  // spelling, so it takes precedence over the suggestion.
  if (other != allLabels_.end()) {
    const Symbol& l = *other->second;
    // A label with no owning function belongs to the main program.
    std::string there =
        l.scope ? "the function '" + l.scope->name.text + "'" : std::string("the main program");
    msg += " (the one at " + where(l.name.range.begin, g.label.range.begin) + " is in " + there +
           "; " + (g.kind == StmtKind::Goto ? "Goto" : "Gosub") +
           " cannot leave its function or the main program)";
  } else if (!near.empty()) {
    msg += " (did you mean '." + near + "'?)";
  }
  diags_.error(g.label.range.begin, msg);
}

// Unlike a jump, Restore may name a label anywhere in the program. Without a label there is
// nothing to resolve, and `target` is left as it is.
void Analyzer::restoreStmt(RestoreStmt& r, Scope& scope) {
  if (!r.hasLabel) return;
  Symbol* found = nullptr;
  if (auto it = scope.labels.find(r.label.key); it != scope.labels.end()) {
    found = it->second;
  } else {
    // The scope's own label was tried first; among the others, the first in the order of
    // `an_.labels` wins when several share the name.
    for (Symbol* l : an_.labels)
      if (l->name.key == r.label.key) {
        found = l;
        break;
      }
  }
  if (!found) {
    if (reportOnce(scope, "label:" + r.label.key)) {
      std::unordered_map<std::string, Symbol*> all;
      // Suggestions are drawn from the whole program, to match the lookup. `emplace` keeps the
      // first label of a repeated key.
      for (Symbol* l : an_.labels) all.emplace(l->name.key, l);
      std::string near = nearestLabel(all, r.label.key);
      diags_.error(r.label.range.begin,
                   "there is no label '." + r.label.text + "' in the program for 'Restore'" +
                       (near.empty() ? "" : " (did you mean '." + near + "'?)"));
    }
    return;
  }
  r.target = found;
  found->references.push_back(r.label.range);
}

}  // namespace kxc::sema
