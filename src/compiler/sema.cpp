// The semantic pass's driver and its declarations: types, constants, functions, globals, arrays,
// labels and the Data list are gathered over the whole program first (so that any of them may
// be used before its line, in any included file); then the main program and each function are
// analysed in turn, and the implicit variables that are only ever read are reported.
#include "compiler/sema.h"

#include <algorithm>

#include "compiler/sema_internal.h"

namespace kxc {

Analysis analyze(Program& program, const CommandTable& commands, const SourceManager& sources,
                 Diagnostics& diags) {
  sema::Analyzer analyzer(program, commands, sources, diags);
  return analyzer.run();
}

namespace sema {

// Registers the language's own functions as symbols before anything is gathered, so that
// declareFunction can refuse their names and callExpr can find them.
Analyzer::Analyzer(Program& program, const CommandTable& commands, const SourceManager& sources,
                   Diagnostics& diags)
    : program_(program), commands_(commands), sources_(sources), diags_(diags) {
  // Must be read before this pass reports anything itself. It tells that statements may have been
  // lost earlier, and it silences messages about missing names; set later, the pass's own first
  // error would silence them too.
  partial_ = diags.hasErrors();
  struct B {
    const char* name;
    Builtin b;
  };
  for (B b : {B{"Int", Builtin::Int}, B{"Float", Builtin::Float}, B{"Str", Builtin::Str},
              B{"Abs", Builtin::Abs}, B{"Sgn", Builtin::Sgn}}) {
    Name n;
    n.text = b.name;
    n.key = lower(b.name);
    Symbol& sym = newSymbol(SymbolKind::Builtin, n, Type{BaseType::Void});
    sym.builtin = b.b;
    builtins_[n.key] = &sym;
  }
}

Analysis Analyzer::run() {
  // 1. Everything declared anywhere in the program.
  current_ = &main_;
  // Fills the tables of types, functions and labels, but only lists variables, constants and
  // arrays: their tags can name a type that stands further down.
  collect(program_.statements, main_, true);
  // Needs the whole of collect behind it, because a field may have a type declared later, as when
  // two types refer to each other.
  for (TypeDecl* t : typeOrder_) declareTypeFields(*t);
  // Globals and constants share one list in source order, so of two declarations with the same
  // name the earlier wins, whichever kind it is.
  for (auto [v, isConst] : topVarOrder_) isConst ? declareConst(*v) : declareGlobal(*v);
  // Needs topVars_ complete, so that a constant may use a later one. A duplicate was left without
  // a symbol by declareConst and is skipped here.
  for (VarDecl* v : constOrder_)
    if (v->symbol) evaluateConst(*v->symbol);
  // Completes the signatures before any body is analysed, so a call may stand before the function
  // it names and functions may call each other.
  for (FunctionDecl* f : functionOrder_) declareFunction(*f);
  for (DimDecl* d : dimOrder_) declareArray(*d);
  for (DataStmt* d : dataOrder_) collectData(*d);

  // 2. The main program, then every function.
  current_ = &main_;
  // The main program goes before the functions so that main_.vars is complete when warnUnassigned
  // looks there for a name used in a function.
  block(program_.statements, main_);
  warnUnassigned(main_);
  for (FunctionDecl* f : functionOrder_) {
    Scope& scope = fnScopes_[f];
    current_ = &scope;
    block(f->body, scope);
    warnUnassigned(scope);
  }
  return std::move(an_);
}

// ---------------------------------------------------------------------------------------------
// Gathering the declarations

void Analyzer::collect(Block& b, Scope& scope, bool topLevel) {
  // This flag and topLevel answer different questions: a Type inside an If of the main program is
  // refused because topLevel is false, while a Global in the same place is accepted because only
  // inFunction matters to it.
  const bool inFunction = scope.fn != nullptr;
  for (StmtPtr& sp : b) {
    if (!sp) continue;
    Stmt& s = *sp;
    switch (s.kind) {
      case StmtKind::Include:
        // Passes topLevel on unchanged, so the included statements count as standing where the
        // Include stands.
        collect(s.as<IncludeStmt>().body, scope, topLevel);
        break;
      case StmtKind::Type:
        if (inFunction || !topLevel) {
          diags_.error(s.range.begin, "'Type' is allowed at top level only, outside functions");
          break;
        }
        declareType(s.as<TypeDecl>());
        break;
      case StmtKind::Function: {
        auto& f = s.as<FunctionDecl>();
        if (inFunction || !topLevel) {
          diags_.error(s.range.begin,
                       "'Function' is allowed at top level only, outside other blocks");
          break;
        }
        auto it = functions_.find(f.name.key);
        // A second function of the same name gets no symbol and joins no list, so its body is
        // neither gathered here nor analysed by run.
        if (it != functions_.end()) {
          diags_.error(f.name.range.begin,
                       "'" + f.name.text + "' is already a function (declared at " +
                           where(it->second->name.range.begin, f.name.range.begin) + ")");
          break;
        }
        // Int is a placeholder: the function's tag may name a type not gathered yet, so
        // declareFunction sets the real type later.
        Symbol& sym = newSymbol(SymbolKind::Function, f.name, Type{BaseType::Int});
        sym.function = &f;
        sym.cName = "_f" + f.name.key;
        f.symbol = &sym;
        functions_[f.name.key] = &sym;
        an_.functions.push_back(&sym);
        functionOrder_.push_back(&f);
        Scope& fs = fnScopes_[&f];
        fs.fn = &f;
        fs.fnSym = &sym;
        // Labels of the body go into the function's own scope, while its Data joins the one list
        // of the whole program, in textual order.
        collect(f.body, fs, false);
        break;
      }
      case StmtKind::Global:
      case StmtKind::Const: {
        auto& d = s.as<DeclStmt>();
        bool isConst = s.kind == StmtKind::Const;
        if (inFunction) {
          diags_.error(s.range.begin,
                       std::string(isConst ? "'Const'" : "'Global'") +
                           " is allowed outside functions only; a function declares 'Local'");
          break;
        }
        for (VarDecl& v : d.vars) {
          topVarOrder_.emplace_back(&v, isConst);
          if (isConst) constOrder_.push_back(&v);
        }
        break;
      }
      case StmtKind::Dim:
        if (!inFunction)
          for (DimDecl& d : s.as<DimStmt>().arrays) dimOrder_.push_back(&d);
        break;
      case StmtKind::Label: {
        auto& l = s.as<LabelStmt>();
        auto it = scope.labels.find(l.name.key);
        if (it != scope.labels.end()) {
          diags_.error(l.name.range.begin,
                       "the label '." + l.name.text + "' is already defined at " +
                           where(it->second->name.range.begin, l.name.range.begin));
          break;
        }
        Symbol& sym = newSymbol(SymbolKind::Label, l.name, Type{BaseType::Void});
        sym.scope = scope.fn;
        // The index of the first Data item after the label. If 3 items have been counted so far,
        // the label gets 3, the fourth entry of an_.data. This holds because collectData adds one
        // entry per item in the same order.
        sym.dataIndex = static_cast<int>(dataItems_);
        sym.cName = "lbl_" + l.name.key;
        l.symbol = &sym;
        scope.labels[l.name.key] = &sym;
        // emplace keeps the first label of this name in the whole program, whereas scope.labels
        // allows the same name again in another function.
        allLabels_.emplace(l.name.key, &sym);
        an_.labels.push_back(&sym);
        break;
      }
      case StmtKind::Data:
        dataOrder_.push_back(&s.as<DataStmt>());
        dataItems_ += s.as<DataStmt>().items.size();
        break;
      case StmtKind::If: {
        auto& i = s.as<IfStmt>();
        collect(i.then, scope, false);
        for (ElseIf& e : i.elseIfs) collect(e.body, scope, false);
        collect(i.otherwise, scope, false);
        break;
      }
      case StmtKind::While:
        collect(s.as<WhileStmt>().body, scope, false);
        break;
      case StmtKind::Repeat:
        collect(s.as<RepeatStmt>().body, scope, false);
        break;
      case StmtKind::For:
        collect(s.as<ForStmt>().body, scope, false);
        break;
      case StmtKind::ForEach:
        collect(s.as<ForEachStmt>().body, scope, false);
        break;
      case StmtKind::Select: {
        auto& sel = s.as<SelectStmt>();
        for (Case& c : sel.cases) collect(c.body, scope, false);
        collect(sel.otherwise, scope, false);
        break;
      }
      default:
        break;
    }
  }
}

// Makes the symbol and leaves the fields to declareTypeFields. The type is identified by the
// address of its TypeDecl, which convertible and binaryExpr compare, so a duplicate declaration
// must not replace the first.
void Analyzer::declareType(TypeDecl& t) {
  auto it = types_.find(t.name.key);
  if (it != types_.end()) {
    diags_.error(t.name.range.begin, "the type '" + t.name.text + "' is already declared at " +
                                         where(it->second->name.range.begin, t.name.range.begin));
    return;
  }
  Symbol& sym = newSymbol(SymbolKind::Type, t.name, Type{BaseType::Object, &t});
  sym.typeDecl = &t;
  sym.cName = "_t" + t.name.key;
  t.symbol = &sym;
  types_[t.name.key] = &sym;
  an_.types.push_back(&sym);
  typeOrder_.push_back(&t);
}

void Analyzer::declareTypeFields(TypeDecl& t) {
  Symbol& owner = *t.symbol;
  std::unordered_map<std::string, Symbol*> seen;
  for (FieldDecl& f : t.fields) {
    auto it = seen.find(f.name.key);
    if (it != seen.end()) {
      diags_.error(f.name.range.begin,
                   "the type '" + t.name.text + "' already has a field '" + f.name.text + "' (at " +
                       where(it->second->name.range.begin, f.name.range.begin) + ")");
    }
    // A field with a repeated name is added all the same, so fieldIndex stays equal to the field's
    // position in the declaration; seen goes on pointing to the first one for the messages.
    Symbol& sym = newSymbol(SymbolKind::Field, f.name, declaredType(f.name));
    sym.typeDecl = &t;
    sym.fieldIndex = static_cast<int>(owner.fields.size());
    sym.cName = "f_" + f.name.key;
    owner.fields.push_back(&sym);
    if (it == seen.end()) seen[f.name.key] = &sym;
  }
}

void Analyzer::declareConst(VarDecl& v) {
  auto it = topVars_.find(v.name.key);
  if (it != topVars_.end()) {
    diags_.error(v.name.range.begin, "'" + v.name.text + "' is already declared at " +
                                         where(it->second->name.range.begin, v.name.range.begin));
    return;
  }
  Type t = declaredType(v.name);
  // The constant still gets a symbol, with the type Error. Its uses are then found and stay quiet
  // instead of being reported as unknown.
  if (t.base == BaseType::Object) {
    diags_.error(v.name.range.begin, "a constant is an integer, a float or a string; '" +
                                         withTag(v.name) + "' would be an object");
    t = Type{BaseType::Error};
  }
  Symbol& sym = newSymbol(SymbolKind::Const, v.name, t);
  sym.value = convertConst(ConstValue{0}, t.base);
  v.symbol = &sym;
  topVars_[v.name.key] = &sym;
  constDecls_[&sym] = &v;
}

// Evaluates a constant on demand, with state 0 for untouched, 1 for in progress and 2 for done.
// For A = B + 1 and B = 2, evaluating A reaches B through nameExpr, which evaluates B first, so A
// becomes 3. For A = B and B = A, nameExpr meets A while its state is 1, reports the cycle once,
// and both end with the type Error.
void Analyzer::evaluateConst(Symbol& c) {
  int& state = constState_[&c];
  if (state != 0) return;
  state = 1;
  VarDecl& v = *constDecls_[&c];
  if (!v.init) {
    diags_.error(v.name.range.begin, "the constant '" + v.name.text + "' needs a value");
    c.type = Type{BaseType::Error};
  } else if (c.type.base != BaseType::Error) {
    // Saved and restored because this call may itself be nested in the evaluation of another
    // constant, which has to stay in constant mode afterwards.
    bool saved = constOnly_;
    constOnly_ = true;
    // When constExpr succeeds it has replaced the initialiser by a literal of the constant's type,
    // so the literalValue dereferenced next is present.
    if (constExpr(v.init, c.type, "the value of the constant '" + v.name.text + "'"))
      c.value = *literalValue(*v.init);
    else
      c.type = Type{BaseType::Error};
    constOnly_ = saved;
  }
  constState_[&c] = 2;
}

void Analyzer::declareFunction(FunctionDecl& f) {
  Symbol& sym = *f.symbol;
  // The function keeps its symbol after either error, and calls still reach it, since callExpr
  // looks among the functions before the built-ins and commands.
  if (const CommandInfo* cmd = commands_.find(f.name.key)) {
    diags_.error(f.name.range.begin, "'" + f.name.text + "' is the name of the command '" +
                                         cmd->name + "'; a function needs a name of its own");
  } else if (builtins_.count(f.name.key)) {
    diags_.error(f.name.range.begin, "'" + f.name.text +
                                         "' is a function of the language; a function needs a "
                                         "name of its own");
  }
  sym.type = declaredType(f.name);
  Scope& scope = fnScopes_[&f];
  for (Param& p : f.params) {
    Type t = declaredType(p.name);
    // A repeated parameter is reported but still added to sym.params, which must run parallel to
    // f.params: functionSignature and callExpr read both with one index. In scope.vars, emplace
    // leaves the first parameter in place.
    if (scope.vars.count(p.name.key)) {
      diags_.error(p.name.range.begin,
                   "'" + f.name.text + "' already has a parameter '" + p.name.text + "'");
    }
    Symbol& ps = newSymbol(SymbolKind::Param, p.name, t);
    ps.scope = &f;
    ps.everAssigned = true;
    ps.cName = "p_" + p.name.key;
    p.symbol = &ps;
    sym.params.push_back(&ps);
    scope.vars.emplace(p.name.key, &ps);
    // A default is evaluated in constant mode, where nameExpr accepts constants alone, so it
    // cannot refer to another parameter. current_ is switched as well because constExpr resolves
    // names in that scope.
    if (p.defaultValue && t.base != BaseType::Error) {
      bool saved = constOnly_;
      constOnly_ = true;
      Scope* savedScope = current_;
      current_ = &main_;
      // Null skips constExpr, which insists on a literal value, and simply takes on the
      // parameter's object type.
      if (t.base == BaseType::Object && p.defaultValue->kind == ExprKind::NullLit) {
        p.defaultValue->type = t;
      } else if (t.base == BaseType::Object) {
        diags_.error(locOf(p.defaultValue),
                     "the default of '" + withTag(p.name) + "' can only be Null");
      } else {
        constExpr(p.defaultValue, t, "the default of '" + withTag(p.name) + "'");
      }
      constOnly_ = saved;
      current_ = savedScope;
    }
  }
}

void Analyzer::declareGlobal(VarDecl& v) {
  auto it = topVars_.find(v.name.key);
  if (it != topVars_.end()) {
    diags_.error(v.name.range.begin, "'" + v.name.text + "' is already declared at " +
                                         where(it->second->name.range.begin, v.name.range.begin));
    return;
  }
  Symbol& sym = newSymbol(SymbolKind::Global, v.name, declaredType(v.name));
  // Marks the global as worth suggesting: suggestVar passes over variables that are not assigned
  // anywhere.
  sym.everAssigned = true;
  sym.cName = "_v" + v.name.key;
  v.symbol = &sym;
  topVars_[v.name.key] = &sym;
  an_.globals.push_back(&sym);
}

void Analyzer::declareArray(DimDecl& d) {
  Type t = declaredType(d.name);
  auto it = arrays_.find(d.name.key);
  if (it != arrays_.end()) {
    // A second Dim of the same array: it keeps its element type and its number of dimensions.
    Symbol& a = *it->second;
    d.symbol = &a;
    return;
  }
  Symbol& sym = newSymbol(SymbolKind::Array, d.name, t);
  // The first Dim in program order fixes both the element type and the number of dimensions: two
  // bounds give dims 2, and arrayElement checks each use against that.
  sym.dims = static_cast<int>(d.bounds.size());
  sym.everAssigned = true;
  sym.cName = "_a" + d.name.key;
  d.symbol = &sym;
  arrays_[d.name.key] = &sym;
  an_.arrays.push_back(&sym);
}

void Analyzer::collectData(DataStmt& d) {
  bool saved = constOnly_;
  constOnly_ = true;
  Scope* savedScope = current_;
  current_ = &main_;
  for (ExprPtr& item : d.items) {
    DataItem di;
    di.loc = locOf(item);
    // Holds the place of an item that turns out to be wrong. One entry is added per item even
    // then, or the dataIndex of the labels after it would point too far.
    di.value = int32_t{0};
    Type t = expr(item, main_);
    if (auto v = literalValue(*item)) {
      di.value = *v;
    } else if (t.base != BaseType::Error) {
      diags_.error(locOf(item),
                   "a Data item is a number, a text or a constant; found " + describe(t));
    }
    an_.data.push_back(std::move(di));
  }
  constOnly_ = saved;
  current_ = savedScope;
}

// Goes through the implicit variables in the order they were created. It must run after block has
// finished with the scope, since an assignment may stand below the first read.
void Analyzer::warnUnassigned(Scope& scope) {
  if (partial_) return;  // its assignment may be in a statement the parser dropped
  for (Symbol* sym : scope.implicitOrder) {
    if (sym->everAssigned || sym->type.base == BaseType::Error) continue;
    std::string always;
    switch (sym->type.base) {
      case BaseType::Float:
        always = "0.0";
        break;
      case BaseType::String:
        always = "\"\"";
        break;
      case BaseType::Object:
        always = "Null";
        break;
      default:
        always = "0";
        break;
    }
    std::string msg = "'" + sym->name.text + "' is never assigned: it is always " + always;
    // One hint at most is given, the likeliest first: an assigned variable with a similar name,
    // then a main-program variable that the function cannot see, then a function whose parentheses
    // were left out.
    std::string hint = suggestVar(scope, *sym);
    if (!hint.empty()) {
      msg += " (did you mean '" + hint + "'?)";
    } else if (scope.fn && main_.vars.count(sym->name.key)) {
      msg += " (the main program's '" + sym->name.text +
             "' is not visible in functions; declare it Global to share it)";
    } else if (functions_.count(sym->name.key)) {
      msg += " (to call the function, write " + functions_[sym->name.key]->name.text + "())";
    }
    diags_.warning(sym->name.range.begin, msg);
  }
}

// ---------------------------------------------------------------------------------------------
// Names, tags and types

Symbol& Analyzer::newSymbol(SymbolKind kind, const Name& name, Type type) {
  // The tables keep the address of this element, so an_.symbols must not move its elements as it
  // grows.
  Symbol& s = an_.symbols.emplace_back();
  s.kind = kind;
  s.name = name;
  s.type = type;
  // The declaration itself counts as the symbol's first reference, provided the name has a
  // position in the source.
  if (name.range.begin.valid()) s.references.push_back(name.range);
  return s;
}

const TypeDecl* Analyzer::findType(const std::string& key) {
  auto it = types_.find(key);
  return it == types_.end() ? nullptr : it->second->typeDecl;
}

// Gives the type a tag declares; a name without a tag is an integer. An object tag is located at
// its '.', so with the '.' at column 7 the type's name is reported and referenced from column 8.
Type Analyzer::typeOfTag(const Tag& tag, bool report) {
  switch (tag.kind) {
    case TagKind::None:
    case TagKind::Int:
      return Type{BaseType::Int};
    case TagKind::Float:
      return Type{BaseType::Float};
    case TagKind::String:
      return Type{BaseType::String};
    case TagKind::Object: {
      SourceLoc at = tag.loc;
      if (at.valid()) ++at.col;  // the type's name, after the '.'
      return typeByName(tag.typeName, at, report);
    }
  }
  return Type{BaseType::Error};
}

// Finds a type regardless of case and records the use, with an end column just past the name: 6
// letters from column 8 end at 14. An unknown name is reported the first time it turns up, thanks
// to unknownTypes_, and gives Error each time.
Type Analyzer::typeByName(const std::string& text, SourceLoc at, bool report) {
  std::string key = lower(text);
  auto it = types_.find(key);
  if (it != types_.end()) {
    SourceLoc end = at;
    end.col += static_cast<uint32_t>(text.size());
    it->second->references.push_back(SourceRange{at, end});
    return Type{BaseType::Object, it->second->typeDecl};
  }
  if (report && !partial_ && unknownTypes_.insert(key).second) {
    std::string msg = "'" + text + "' is not a type";
    std::string best;
    size_t bestD = SIZE_MAX;
    for (auto& [k, sym] : types_) {
      size_t d = editDistance(key, k);
      if (nearEnough(key, d) && d < bestD) bestD = d, best = sym->name.text;
    }
    if (!best.empty()) msg += " (did you mean '" + best + "'?)";
    diags_.error(at, msg);
  }
  return Type{BaseType::Error};
}

Type Analyzer::declaredType(const Name& name) {
  return typeOfTag(name.tag, true);
}

// A use without a tag fits any type, since the declaration has already settled it. Error fits any
// tag, so that a symbol with a faulty declaration causes no further messages.
bool Analyzer::tagMatches(const Tag& tag, Type t) const {
  if (t.base == BaseType::Error) return true;
  switch (tag.kind) {
    case TagKind::None:
      return true;
    case TagKind::Int:
      return t.base == BaseType::Int;
    case TagKind::Float:
      return t.base == BaseType::Float;
    case TagKind::String:
      return t.base == BaseType::String;
    case TagKind::Object:
      return t.base == BaseType::Object && t.custom && lower(tag.typeName) == t.custom->name.key;
  }
  return false;
}

std::string Analyzer::describe(Type t) const {
  switch (t.base) {
    case BaseType::Int:
      return "an integer";
    case BaseType::Float:
      return "a float";
    case BaseType::String:
      return "a string";
    case BaseType::Object:
      return "an object of type " + (t.custom ? t.custom->name.text : std::string("?"));
    case BaseType::Null:
      return "Null";
    case BaseType::Void:
      return "no value";
    default:
      return "an invalid value";
  }
}

std::string Analyzer::describeMany(Type t) const {
  switch (t.base) {
    case BaseType::Int:
      return "integers";
    case BaseType::Float:
      return "floats";
    case BaseType::String:
      return "strings";
    case BaseType::Object:
      return "objects of type " + (t.custom ? t.custom->name.text : std::string("?"));
    default:
      return describe(t);
  }
}

// Gives "12:5" for a declaration in the file of its use, and puts the path in front when the two
// files differ.
std::string Analyzer::where(SourceLoc decl, SourceLoc use) const {
  std::string pos = std::to_string(decl.line) + ":" + std::to_string(decl.col);
  if (decl.file != use.file && decl.file < sources_.fileCount())
    return sources_.file(decl.file).path + ":" + pos;
  return pos;
}

// Enters a variable into the scope's table and into the list of its owner, the function's symbol
// or the main program. Only implicit ones join implicitOrder, and with it the candidates for the
// warning about variables without an assignment.
Symbol* Analyzer::newLocal(Scope& scope, const Name& name, Type type, bool implicit) {
  Symbol& sym = newSymbol(SymbolKind::Local, name, type);
  sym.implicit = implicit;
  sym.scope = scope.fn;
  sym.cName = (scope.fn ? "l_" : "m_") + name.key;
  scope.vars[name.key] = &sym;
  if (scope.fnSym)
    scope.fnSym->locals.push_back(&sym);
  else
    an_.mainLocals.push_back(&sym);
  if (implicit) scope.implicitOrder.push_back(&sym);
  return &sym;
}

// Looks in the scope itself and then among globals and constants, so a local hides a global of the
// same name. A function's lookup does not reach main_.vars: the main program's plain variables are
// private to it.
Symbol* Analyzer::findVar(Scope& scope, const std::string& key) {
  auto it = scope.vars.find(key);
  if (it != scope.vars.end()) return it->second;
  auto g = topVars_.find(key);
  if (g != topVars_.end()) return g->second;
  return nullptr;
}

// Makes a command's symbol at its first use and returns the same one afterwards, so its references
// gather in one place and unused commands get none.
Symbol* Analyzer::commandSymbol(const CommandInfo& info) {
  auto it = commandSyms_.find(info.key);
  if (it != commandSyms_.end()) return it->second;
  Name n;
  n.text = info.name;
  n.key = info.key;
  Type result{BaseType::Void};
  if (info.result == ValueType::Int) result = Type{BaseType::Int};
  if (info.result == ValueType::Float) result = Type{BaseType::Float};
  if (info.result == ValueType::String) result = Type{BaseType::String};
  Symbol& sym = newSymbol(SymbolKind::Command, n, result);
  sym.command = &info;
  sym.cName = info.linkName;
  commandSyms_[info.key] = &sym;
  return &sym;
}

bool Analyzer::checkVarTag(Symbol& sym, const Name& use) {
  if (tagMatches(use.tag, sym.type)) return true;
  std::string kind = sym.kind == SymbolKind::Const ? "the constant '" : "'";
  diags_.error(use.range.begin, kind + sym.name.text + "' is " + describe(sym.type) + " (" +
                                    withTag(sym.name) + ", declared at " +
                                    where(sym.name.range.begin, use.range.begin) +
                                    "); it cannot be used as " + withTag(use));
  return false;
}

// True when the caller should report now: the first time for this text in this scope, and not at
// all after an incomplete parse.
bool Analyzer::reportOnce(Scope& scope, const std::string& what) {
  if (partial_) return false;
  return scope.reported.insert(what).second;
}

// Picks the closest name among functions, built-ins and commands. Equal distances are settled by
// spelling, so the hint does not depend on the order in which the tables are walked.
std::string Analyzer::suggestCall(const std::string& key) {
  std::string best;
  size_t bestD = SIZE_MAX;
  auto consider = [&](const std::string& k, const std::string& text) {
    size_t d = editDistance(key, k);
    if (nearEnough(key, d) && (d < bestD || (d == bestD && text < best))) bestD = d, best = text;
  };
  for (auto& [k, sym] : functions_) consider(k, sym->name.text);
  for (auto& [k, sym] : builtins_) consider(k, sym->name.text);
  for (const CommandInfo& c : commands_.all()) consider(c.key, c.name);
  return best;
}

std::string Analyzer::suggestVar(Scope& scope, const Symbol& sym) {
  std::string best;
  size_t bestD = SIZE_MAX;
  auto consider = [&](const std::string& k, const Symbol* s) {
    // Leaves out the variable itself and others that lack an assignment, as one misspelt name
    // should not be offered as the cure for another.
    if (s == &sym || !s->everAssigned) return;
    size_t d = editDistance(sym.name.key, k);
    if (nearEnough(sym.name.key, d) && (d < bestD || (d == bestD && s->name.text < best)))
      bestD = d, best = s->name.text;
  };
  for (auto& [k, s] : scope.vars) consider(k, s);
  for (auto& [k, s] : topVars_) {
    // A name that the scope has as well is hidden here, so the outer variable would be useless as
    // a hint. Constants are weighed separately below because declareConst does not set
    // everAssigned.
    if (scope.vars.count(k)) continue;
    if (s->kind == SymbolKind::Const) {
      size_t d = editDistance(sym.name.key, k);
      if (nearEnough(sym.name.key, d) && d < bestD) bestD = d, best = s->name.text;
      continue;
    }
    consider(k, s);
  }
  return best;
}

}  // namespace sema
}  // namespace kxc
