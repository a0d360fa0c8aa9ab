// The C back end's statements: assignments that store strings and objects through the
// runtime's counted stores, the loops with their Exit labels, Select evaluating its subject
// once, Goto and the main program's Gosub return stack, Return through the function's single
// way out, Dim, Read and Restore over the data statement list, and the object statements.
#include <stdexcept>

#include "compiler/codegen_internal.h"

namespace kxc::codegen {

namespace {

// The sign of a constant step: +1, -1 (0 counts as counting up).
int stepSign(const Expr* step) {
  // A missing step is an implied step of 1, so it counts up.
  if (!step) return 1;
  if (step->kind == ExprKind::IntLit) return step->as<IntLitExpr>().value < 0 ? -1 : 1;
  if (step->kind == ExprKind::FloatLit) return step->as<FloatLitExpr>().value < 0 ? -1 : 1;
  // A negated operand flips the sign of whatever is inside it, so -(-2) recurses twice and comes
  // out as +1.
  if (step->kind == ExprKind::Unary && step->as<UnaryExpr>().op == UnaryOp::Neg)
    return -stepSign(step->as<UnaryExpr>().operand.get());
  // forStmt has to write <= or >= into the C text while generating, so a step whose sign is not
  // known by then cannot be compiled.
  internal("a For step that is not a constant");
}

// The statements that do something when they run (and so get a statement hook).
bool executable(const Stmt& s) {
  // These kinds either write no code where they stand or, like Include, leave the hooks to the
  // statements inside them.
  switch (s.kind) {
    case StmtKind::Type:
    case StmtKind::Function:
    case StmtKind::Const:
    case StmtKind::Data:
    case StmtKind::Label:
    case StmtKind::Include:
    case StmtKind::While:  // hooked at each test of its condition
      return false;
    case StmtKind::Local:
    case StmtKind::Global:
      // One initial value is enough for a hook, since a declaration without any stores nothing.
      for (const VarDecl& v : s.as<DeclStmt>().vars)
        if (v.init) return true;
      return false;
    default:
      return true;
  }
}

}  // namespace

void Generator::block(const Block& b) {
  for (const auto& s : b) stmt(*s);
}

// Writes the assignment itself. Strings and objects are handed to the runtime by address, so it
// can deal with the old content as well as the new; numbers need no more than a plain C
// assignment. The lvalue must be complete, because & is put straight before it.
void Generator::storeTo(const std::string& lvalue, BaseType type, Value v) {
  switch (type) {
    case BaseType::String:
      line("__kxStrStore(&" + lvalue + ", " + v.code + ");");
      break;
    case BaseType::Object:
      line("__kxObjStore(&" + lvalue + ", " + v.code + ");");
      break;
    default:
      line(lvalue + " = " + v.code + ";");
      break;
  }
}

// Stores a value already computed into an assignment target. The target's indices or object
// are evaluated after the value; the value is captured first when they write code.
void Generator::store(const Expr& target, Value v) {
  BaseType type = target.type.base;
  // A plain variable needs no code to locate it, so the value can go straight into the store. The
  // symbol's own type decides which store is used.
  if (target.kind == ExprKind::Name) {
    const Symbol* s = target.as<NameExpr>().symbol;
    if (!s) internal("an assignment to an unresolved name");
    storeTo(varName(*s), s->type.base, std::move(v));
    return;
  }
  // The target is generated into an empty body_ to find out whether locating it writes statements
  // of its own. nextLine_ goes with the text being written, so it is set aside with the outer body
  // and starts again from 0.
  std::string outer;
  std::swap(outer, body_);
  uint32_t before = nextLine_;
  nextLine_ = 0;
  std::string lvalue;
  if (target.kind == ExprKind::Call) {
    const CallExpr& c = target.as<CallExpr>();
    // A Call node covers array elements too, and those are the one form of it that can be assigned
    // to. The element type comes from the array's symbol.
    if (c.callKind != CallKind::Array || !c.symbol) internal("an assignment to a call");
    type = c.symbol->type.base;
    lvalue = elementLvalue(c, *c.symbol) + member(type);
  } else if (target.kind == ExprKind::Field) {
    lvalue = fieldLvalue(target.as<FieldExpr>()) + member(type);
  } else {
    internal("an assignment to something that is not a variable");
  }
  // Takes the target's statements out and puts the outer text back, so that anything written next
  // lands before them.
  std::string code;
  std::swap(code, body_);
  body_ = std::move(outer);
  uint32_t after = nextLine_;
  nextLine_ = before;
  // For a(f()) = g(), where f() is written out as a statement, the text of g() alone would run
  // after it. Materializing g() into the outer body first keeps the value ahead of the indices.
  // When the target wrote nothing, the value stays inline and no temporary is spent.
  if (!code.empty()) {
    v = materialize(std::move(v));
    body_ += code;
    nextLine_ = after;
  }
  storeTo(lvalue, type, std::move(v));
}

// Shared by assignments and Read: a null value means that the next data item is fetched. The
// declared type of the symbol, where there is one, overrides the type on the expression, so the
// value is converted to what the variable really holds.
void Generator::assign(const Expr& target, const Expr* value) {
  BaseType type = target.type.base;
  if (target.kind == ExprKind::Name && target.as<NameExpr>().symbol)
    type = target.as<NameExpr>().symbol->type.base;
  else if (target.kind == ExprKind::Call && target.as<CallExpr>().symbol)
    type = target.as<CallExpr>().symbol->type.base;
  Value v;
  if (value) {
    v = exprAs(*value, type);
  } else {
    // Read: the next data item, read as the target's type.
    if (type == BaseType::Object) internal("Read into an object");
    const char* fn = type == BaseType::Float    ? "__kxReadFloat()"
                     : type == BaseType::String ? "__kxReadStr()"
                                                : "__kxReadInt()";
    // Whatever is neither float nor string is read by __kxReadInt, so its result is described as
    // Int.
    BaseType t = type == BaseType::Float || type == BaseType::String ? type : BaseType::Int;
    v = callResult(fn, t, false);
  }
  store(target, std::move(v));
  // The post code waits until the store is written, because the stored expression may still use
  // what that code lets go of.
  flushPost();
}

// Each ElseIf becomes an if nested in the else block before it, not a C else if, because its
// condition may need statements of its own, which must run only when the earlier tests have
// failed. If a, ElseIf b, Else gives if (a) { } else { if (b) { } else { } }.
void Generator::ifStmt(const IfStmt& s) {
  std::string c = truth(*s.cond);
  // Post code has to run before the branch, in either outcome. The condition is therefore saved in
  // a temporary first, since its text may refer to things the post code ends.
  if (!post_.empty()) c = materialize({c, BaseType::Int, false}).code;
  flushPost();
  line("if (" + c + ") {");
  ++indent_;
  block(s.then);
  --indent_;
  // Counts the else blocks left open by the nesting; each needs one more closing brace at the end.
  int opened = 0;
  for (const ElseIf& e : s.elseIfs) {
    line("} else {");
    ++indent_;
    ++opened;
    // Written inside the else block, so the hook runs just when this test is reached.
    statementHook(e.loc);
    std::string ec = truth(*e.cond);
    if (!post_.empty()) ec = materialize({ec, BaseType::Int, false}).code;
    flushPost();
    line("if (" + ec + ") {");
    ++indent_;
    block(e.body);
    --indent_;
  }
  if (s.hasElse) {
    line("} else {");
    ++indent_;
    block(s.otherwise);
    --indent_;
  }
  line("}");
  // The brace above closed the innermost if; these close the else blocks around it, one per
  // ElseIf.
  for (int i = 0; i < opened; ++i) {
    --indent_;
    line("}");
  }
}

// The condition is tested inside an endless C loop and not in a while header, because the
// statements it may need, its hook and its post code must run again on every pass.
void Generator::whileStmt(const WhileStmt& s) {
  std::string exit = newLabel("exit");
  line("for (;;) {");
  ++indent_;
  statementHook(s.range.begin);
  std::string c = truth(*s.cond);
  if (!post_.empty()) c = materialize({c, BaseType::Int, false}).code;
  flushPost();
  line("if (!" + c + ") break;");
  // The label is pushed for the body alone, so that an Exit there finds this loop, and popped
  // afterwards so that the enclosing loop is the innermost again.
  loopExits_.push_back(exit);
  block(s.body);
  loopExits_.pop_back();
  --indent_;
  line("}");
  // The empty statement after the colon is needed because C before C23 does not allow a label
  // directly before a closing brace.
  line(exit + ":;");
}

void Generator::repeatStmt(const RepeatStmt& s) {
  std::string exit = newLabel("exit");
  line("for (;;) {");
  ++indent_;
  loopExits_.push_back(exit);
  block(s.body);
  loopExits_.pop_back();
  // Without an Until the loop has no test, and is left just by a jump such as Exit, Goto or
  // Return. With one, the test comes after the body, so the body runs at least once.
  if (s.until) {
    statementHook(s.until->range.begin);
    std::string c = truth(*s.until);
    if (!post_.empty()) c = materialize({c, BaseType::Int, false}).code;
    flushPost();
    line("if (" + c + ") break;");
  }
  --indent_;
  line("}");
  line(exit + ":;");
}

void Generator::forStmt(const ForStmt& s) {
  const Symbol* var = s.var ? s.var->symbol : nullptr;
  if (!var) internal("a For without its variable");
  // The loop counts in float for a float variable and in integers otherwise; the first value, last
  // value and step are all converted to that type.
  BaseType t = var->type.base == BaseType::Float ? BaseType::Float : BaseType::Int;
  std::string v = varName(*var);
  std::string exit = newLabel("exit");
  // The first value is stored, then the last is evaluated once and kept.
  Value first = exprAs(*s.first, t);
  // The store comes before the last value is evaluated, so For i = 1 To i + 5 sees i as 1 and ends
  // at 6.
  storeTo(v, t, first);
  // The last value is kept in a variable of the whole function, so that a Goto into the
  // body still finds a defined one.
  Value lastValue = exprAs(*s.last, t);
  // The counter gives each loop its own variable, so nested loops do not overwrite each other's
  // last value.
  Value last{"kx_last" + std::to_string(++lastVars_), t, true};
  hoisted_ += declare(t, last.code, "0") + " ";
  line(last.code + " = " + lastValue.code + ";");
  flushPost();
  // The step is a constant, so its text can stand in the for header and be repeated on each pass
  // without being kept in a variable.
  std::string step = s.step ? exprAs(*s.step, t).code : (t == BaseType::Float ? "1.0f" : "1");
  // The direction is fixed here. For i = 10 To 1 Step -3 tests i >= last and runs with 10, 7, 4
  // and 1, leaving i at -2. The test comes before the body, so For i = 5 To 1 with no step runs no
  // pass at all.
  const char* cmp = stepSign(s.step.get()) < 0 ? " >= " : " <= ";
  line("for (; " + v + cmp + last.code + "; " + v + " += " + step + ") {");
  ++indent_;
  loopExits_.push_back(exit);
  block(s.body);
  loopExits_.pop_back();
  --indent_;
  line("}");
  line(exit + ":;");
}

void Generator::forEachStmt(const ForEachStmt& s) {
  const Symbol* var = s.var ? s.var->symbol : nullptr;
  if (!var || !s.decl) internal("a For Each without its variable or type");
  std::string v = varName(*var);
  std::string exit = newLabel("exit");
  // The loop variable is itself the cursor: both runtime calls get its address and move it. The if
  // in front of the do skips the body when there is no first object, and control then falls
  // through to the exit label.
  line("if (__kxObjEachFirst(&" + v + ", " + typeRef(s.decl) + ")) do {");
  ++indent_;
  loopExits_.push_back(exit);
  block(s.body);
  loopExits_.pop_back();
  --indent_;
  line("} while (__kxObjEachNext(&" + v + "));");
  line(exit + ":;");
}

void Generator::selectStmt(const SelectStmt& s) {
  // The subject is evaluated once and kept (a string in a variable of its own); the first
  // matching case is found, the kept subject let go of, then that case runs.
  Value subject = exprAs(*s.subject, s.subject->type.base);
  // A Null subject has no C type of its own to be kept in, so it is kept as an object.
  BaseType st = subject.type == BaseType::Null ? BaseType::Object : subject.type;
  std::string kept = newTemp();
  line(declare(st, kept, subject.code.c_str()));
  flushPost();
  // Holds 0 until a case matches, then the case's position plus one: a match in the second case
  // stores 2.
  std::string chosen = newTemp();
  line(declare(BaseType::Int, chosen, "0"));
  for (size_t i = 0; i < s.cases.size(); ++i) {
    for (const auto& value : s.cases[i].values) {
      // Every value gets its own guard, so once one has matched, the later ones are not evaluated,
      // and neither are the statements they need.
      line("if (" + chosen + " == 0) {");
      ++indent_;
      at(s.cases[i].loc);
      BaseType vt = value->type.base;
      BaseType ct = st;
      // Both sides are compared in the wider type: string before float, float before object, and
      // the subject's own type otherwise. An integer subject 1 against Case 1.5 is compared as
      // floats; as integers the 1.5 would lose its fraction.
      if (st == BaseType::String || vt == BaseType::String)
        ct = BaseType::String;
      else if (st == BaseType::Float || vt == BaseType::Float)
        ct = BaseType::Float;
      else if (st == BaseType::Object || vt == BaseType::Object || vt == BaseType::Null)
        ct = BaseType::Object;
      // A kept string is read like a variable, because it may be compared many times and is
      // released once, after the last comparison.
      Value a = st == BaseType::String ? readLvalue(kept, BaseType::String) : Value{kept, st, true};
      a = convert(std::move(a), ct);
      Value b = exprAs(*value, ct);
      Value eq = compare(BinaryOp::Eq, std::move(a), std::move(b));
      std::string c = eq.code;
      if (!post_.empty()) c = materialize({c, BaseType::Int, false}).code;
      flushPost();
      line("if (" + c + ") " + chosen + " = " + std::to_string(i + 1) + ";");
      --indent_;
      line("}");
    }
  }
  // Released before any case body runs, since a body may leave by Goto, Exit or Return and would
  // then jump past a release placed at the end.
  if (st == BaseType::String) line("__kxStrRelease(" + kept + ");");
  // Remains true until a block has been opened. A Select with just a Default therefore becomes a
  // bare block, and one with neither cases nor Default writes no braces.
  bool first = true;
  for (size_t i = 0; i < s.cases.size(); ++i) {
    at(s.cases[i].loc);
    line(std::string(first ? "" : "} else ") + "if (" + chosen + " == " + std::to_string(i + 1) +
         ") {");
    first = false;
    ++indent_;
    block(s.cases[i].body);
    --indent_;
  }
  if (s.hasDefault) {
    at(s.defaultLoc);
    line(first ? "{" : "} else {");
    first = false;
    ++indent_;
    block(s.otherwise);
    --indent_;
  }
  if (!first) line("}");
}

void Generator::returnStmt(const ReturnStmt& s) {
  if (!fn_) {
    // The main program: back to the latest Gosub.
    usesGosub_ = true;
    // A value after Return is not evaluated here. The flag records that the main program needs the
    // return code this jump goes to.
    line("goto K_gosub_return;");
    return;
  }
  BaseType t = fnSym_->type.base;
  // A Return without a value leaves kx_ret as it was.
  if (s.value) {
    Value v = exprAs(*s.value, t);
    if (t == BaseType::Object)
      line("__kxObjStore(&kx_ret, " + v.code + ");");
    else
      line("kx_ret = " + v.code + ";");
  }
  // This must come before the goto, as nothing written after the jump would run.
  flushPost();
  line("goto K_leave;");
}

void Generator::gosubStmt(const GotoStmt& s) {
  if (!s.target) internal("a Gosub to an unresolved label");
  if (fn_) {
    // Inside a function Return leaves the function, so a Gosub there is a jump.
    line("goto " + labelName(*s.target) + ";");
    return;
  }
  usesGosub_ = true;
  std::string back = newLabel("gosub");
  // The test stands before the push, so the highest slot ever written is kGosubDepth - 1.
  line("if (kx_gosubs == " + std::to_string(kGosubDepth) + ") _fruntimeerror(kx_str(" +
       stringConstant("Stack overflow!") + "));");
  // The number pushed is the index the return label gets in gosubReturns_ on the next line: 0 for
  // the first Gosub generated, 1 for the second. Both lines must stay together in this order, or a
  // Return would come back to the wrong place.
  line("kx_gosub[kx_gosubs++] = " + std::to_string(gosubReturns_.size()) + ";");
  gosubReturns_.push_back(back);
  line("goto " + labelName(*s.target) + ";");
  line(back + ":;");
}

void Generator::dimStmt(const DimStmt& s) {
  for (const DimDecl& d : s.arrays) {
    if (!d.symbol) internal("a Dim of an unresolved array");
    std::vector<const Expr*> exprs;
    for (const auto& b : d.bounds) exprs.push_back(b.get());
    // The bounds are generated together as one list of integer operands, before any size is
    // written.
    std::vector<Value> bounds = operands(exprs, std::vector<BaseType>(exprs.size(), BaseType::Int));
    std::string a = "_a" + d.symbol->name.key;
    // The sizes must be in place before __kxDimArray is called, because the array's address is all
    // it receives.
    for (size_t k = 0; k < bounds.size(); ++k)
      line(a + ".sizes[" + std::to_string(k) + "] = " + bounds[k].code + ";");
    line("__kxDimArray(&" + a + ");");
    flushPost();
  }
}

void Generator::readStmt(const ReadStmt& s) {
  // Each target is stored before the next is generated, so Read i, a(i) uses the i just read as
  // the index.
  for (const auto& t : s.targets) assign(*t, nullptr);
}

void Generator::stmt(const Stmt& s) {
  // The position is set before the hook and before any code of the statement, so that both belong
  // to its source line.
  at(s.range.begin);
  if (executable(s)) statementHook(s.range.begin);
  switch (s.kind) {
    case StmtKind::Assign: {
      const AssignStmt& a = s.as<AssignStmt>();
      assign(*a.target, a.value.get());
      break;
    }
    case StmtKind::Call:
      call(*s.as<CallStmt>().call, true);
      flushPost();
      break;
    case StmtKind::If:
      ifStmt(s.as<IfStmt>());
      break;
    case StmtKind::While:
      whileStmt(s.as<WhileStmt>());
      break;
    case StmtKind::Repeat:
      repeatStmt(s.as<RepeatStmt>());
      break;
    case StmtKind::For:
      forStmt(s.as<ForStmt>());
      break;
    case StmtKind::ForEach:
      forEachStmt(s.as<ForEachStmt>());
      break;
    case StmtKind::Exit:
      // The last entry is the innermost loop, the one Exit leaves.
      if (loopExits_.empty()) internal("Exit outside a loop");
      line("goto " + loopExits_.back() + ";");
      break;
    case StmtKind::Select:
      selectStmt(s.as<SelectStmt>());
      break;
    case StmtKind::Goto: {
      const GotoStmt& g = s.as<GotoStmt>();
      if (!g.target) internal("a Goto to an unresolved label");
      line("goto " + labelName(*g.target) + ";");
      break;
    }
    case StmtKind::Gosub:
      gosubStmt(s.as<GotoStmt>());
      break;
    case StmtKind::Return:
      returnStmt(s.as<ReturnStmt>());
      break;
    case StmtKind::End:
      line("_fend();");
      break;
    // Nothing is written where these stand, so control passes straight over them.
    case StmtKind::Data:
    case StmtKind::Const:
    case StmtKind::Type:
    case StmtKind::Function:
      break;
    case StmtKind::Read:
      readStmt(s.as<ReadStmt>());
      break;
    case StmtKind::Restore: {
      const RestoreStmt& r = s.as<RestoreStmt>();
      // With a label, reading goes on from the item at the label's dataIndex: 3 gives &__DATA[3].
      // Without one it starts again at the first item.
      if (r.hasLabel) {
        if (!r.target) internal("a Restore to an unresolved label");
        line("__kxRestore(&__DATA[" + std::to_string(r.target->dataIndex) + "]);");
      } else {
        line("__kxRestore(__DATA);");
      }
      break;
    }
    case StmtKind::Label: {
      const LabelStmt& l = s.as<LabelStmt>();
      if (l.symbol) line(labelName(*l.symbol) + ":;");
      break;
    }
    case StmtKind::Local:
    case StmtKind::Global:
      // The variables are handled from left to right, each stored and its post code written before
      // the next, so a later initial value can use an earlier variable.
      for (const VarDecl& v : s.as<DeclStmt>().vars) {
        if (!v.init) continue;
        if (!v.symbol) internal("a declaration of an unresolved variable");
        Value val = exprAs(*v.init, v.symbol->type.base);
        storeTo(varName(*v.symbol), v.symbol->type.base, std::move(val));
        flushPost();
      }
      break;
    case StmtKind::Dim:
      dimStmt(s.as<DimStmt>());
      break;
    case StmtKind::Delete: {
      Value o = exprAs(*s.as<DeleteStmt>().object, BaseType::Object);
      line("__kxObjDelete(" + o.code + ");");
      flushPost();
      break;
    }
    case StmtKind::DeleteEach: {
      const DeleteEachStmt& d = s.as<DeleteEachStmt>();
      if (!d.decl) internal("Delete Each of an unknown type");
      line("__kxObjDeleteEach(" + typeRef(d.decl) + ");");
      break;
    }
    case StmtKind::Insert: {
      const InsertStmt& in = s.as<InsertStmt>();
      // Both objects are generated as one operand list before the call is put together, since
      // either may write statements of its own.
      std::vector<Value> v =
          operands({in.object.get(), in.target.get()}, {BaseType::Object, BaseType::Object});
      line(std::string(in.before ? "__kxObjInsBefore(" : "__kxObjInsAfter(") + liveObject(v[0]) +
           ", " + liveObject(v[1]) + ");");
      flushPost();
      break;
    }
    case StmtKind::Include:
      // The included statements are generated in place, as if they had been written here, and each
      // takes its own position and hook.
      block(s.as<IncludeStmt>().body);
      break;
  }
}

}  // namespace kxc::codegen
