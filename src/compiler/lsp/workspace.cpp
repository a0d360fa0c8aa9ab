// The server's programs: which program a buffer belongs to, analysing it with the open buffers
// standing in for the files on disk, and finding what stands at a position.
#include "compiler/lsp/workspace.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "compiler/commands.h"
#include "compiler/lsp/text.h"
#include "compiler/parser.h"
#include "compiler/sema.h"

namespace kxc::lsp {

namespace {

// False for anything but a regular file that opens, fits the size limit and reads without error.
// When reading stops part way, `text` may hold a piece of the file, so a caller must not use it
// after a false result.
bool readDiskFile(const std::string& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  char buf[65536];
  size_t n;
  text.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    text.append(buf, n);
    // Checked after each chunk, so a huge file is given up at most one chunk beyond the limit.
    if (text.size() > SourceManager::kMaxFileBytes) return false;
  }
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  return !std::ferror(f.get());
}

// The end column is included: a name of three letters at column 5 has the range 5 to 8, and a
// cursor at 8, just after it, still counts. A range without an end is the single position where it
// begins.
bool within(const SourceRange& r, SourceLoc at) {
  if (r.begin.file != at.file || !r.begin.valid()) return false;
  if (at.line < r.begin.line || (at.line == r.begin.line && at.col < r.begin.col)) return false;
  SourceLoc end = r.end.valid() ? r.end : r.begin;
  if (at.line > end.line || (at.line == end.line && at.col > end.col)) return false;
  return true;
}

void collect(const Block& block, ProgramView& view);

// Walks the tree depth first, so functions and includes are listed in source order, each before
// what its own body holds. The pointers stored point into the tree, which must stay as it is while
// the view is used.
void collectStmt(const Stmt& s, ProgramView& view) {
  switch (s.kind) {
    case StmtKind::Include: {
      auto& inc = s.as<IncludeStmt>();
      view.includes.push_back(IncludeRef{inc.pathRange, inc.loaded, inc.file, inc.path});
      collect(inc.body, view);
      break;
    }
    case StmtKind::Function: {
      auto& fn = s.as<FunctionDecl>();
      view.functions.push_back(&fn);
      collect(fn.body, view);
      break;
    }
    case StmtKind::If: {
      auto& i = s.as<IfStmt>();
      collect(i.then, view);
      for (auto& e : i.elseIfs) collect(e.body, view);
      collect(i.otherwise, view);
      break;
    }
    case StmtKind::While:
      collect(s.as<WhileStmt>().body, view);
      break;
    case StmtKind::Repeat:
      collect(s.as<RepeatStmt>().body, view);
      break;
    case StmtKind::For:
      collect(s.as<ForStmt>().body, view);
      break;
    case StmtKind::ForEach:
      collect(s.as<ForEachStmt>().body, view);
      break;
    case StmtKind::Select: {
      auto& sel = s.as<SelectStmt>();
      for (auto& c : sel.cases) collect(c.body, view);
      collect(sel.otherwise, view);
      break;
    }
    default:
      break;
  }
}

void collect(const Block& block, ProgramView& view) {
  for (auto& s : block)
    if (s) collectStmt(*s, view);
}

}  // namespace

// The path must be in the form normalPath gives, as the keys were made with it.
std::optional<FileId> ProgramView::fileOf(const std::string& path) const {
  auto it = fileByPath.find(path);
  if (it == fileByPath.end()) return std::nullopt;
  return it->second;
}

std::string ProgramView::pathOf(FileId id) const {
  return id < sources.fileCount() ? normalPath(sources.file(id).path) : mainPath;
}

const FunctionDecl* ProgramView::functionAt(SourceLoc at) const {
  for (const FunctionDecl* fn : functions) {
    SourceRange r = fn->range;
    if (fn->endLoc.valid() && fn->endLoc.file == r.begin.file) {
      if (!r.end.valid() || fn->endLoc.line > r.end.line) r.end = fn->endLoc;
    }
    // A function with no known end reaches to the end of its file.
    if (!r.end.valid()) r.end = SourceLoc{r.begin.file, UINT32_MAX, UINT32_MAX};
    if (within(r, at)) return fn;
  }
  return nullptr;
}

Symbol* ProgramView::symbolAt(SourceLoc at) {
  for (Symbol& s : analysis.symbols) {
    for (const SourceRange& r : s.references) {
      if (r.begin.line == r.end.line && within(r, at)) return &s;
    }
  }
  return nullptr;
}

const IncludeRef* ProgramView::includeAt(SourceLoc at) const {
  for (const IncludeRef& inc : includes)
    if (within(inc.pathRange, at)) return &inc;
  return nullptr;
}

const std::string* Workspace::buffer(const std::string& path) const {
  auto it = docs_.find(path);
  return it == docs_.end() ? nullptr : &it->second;
}

// A recorded main counts only if its latest view still holds the file; otherwise the file's own
// program is tried. The pointer is good until that view is replaced or dropped.
ProgramView* Workspace::programOf(const std::string& path) {
  auto it = views_.find(mainFor(path));
  if (it != views_.end() && it->second->fileOf(path)) return it->second.get();
  it = views_.find(path);
  return it == views_.end() ? nullptr : it->second.get();
}

std::string Workspace::mainFor(const std::string& path) const {
  // Follow the includers up: a file included by a file that is itself included.
  std::string main = path;
  // The bound ends the walk should the entries form a circle, such as a to b and b to a.
  for (int depth = 0; depth < 64; ++depth) {
    auto it = mainOf_.find(main);
    if (it == mainOf_.end() || it->second == main) break;
    main = it->second;
  }
  return main;
}

std::vector<FileDiagnostics> Workspace::open(const std::string& path, std::string text) {
  docs_[path] = std::move(text);
  return analyse(mainFor(path));
}

std::vector<FileDiagnostics> Workspace::change(const std::string& path, std::string text) {
  docs_[path] = std::move(text);
  std::string main = mainFor(path);
  auto out = analyse(main);
  // No longer included by that program: the buffer is a program of its own.
  if (main != path && !programOf(path)) {
    // With the entry left in place, mainFor would go on naming the old main. The new messages are
    // appended after the empty list that clears the old program's, so they come last.
    mainOf_.erase(path);
    auto more = analyse(path);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

std::vector<FileDiagnostics> Workspace::addMain(const std::string& path) {
  mainOf_.erase(path);
  return analyse(path);
}

std::vector<FileDiagnostics> Workspace::close(const std::string& path) {
  // Erased first, so that a new analysis reads this file from the disk.
  docs_.erase(path);
  std::string main = mainFor(path);
  auto it = views_.find(main);
  if (it == views_.end()) return {};
  bool anyOpen = false;
  for (auto& [p, id] : it->second->fileByPath) anyOpen = anyOpen || docs_.count(p);
  if (anyOpen) return analyse(main);
  // Nothing of the program is open any more: forget it and clear its messages.
  std::vector<FileDiagnostics> out;
  for (const std::string& p : published_[main]) out.push_back(FileDiagnostics{p, {}, nullptr});
  published_.erase(main);
  views_.erase(it);
  return out;
}

std::vector<FileDiagnostics> Workspace::analyse(const std::string& mainPath) {
  std::string text;
  if (auto b = docs_.find(mainPath); b != docs_.end()) {
    text = b->second;
  } else if (!readDiskFile(mainPath, text)) {
    return {};
  }
  // The view is completed before it replaces the old one: parsing loads the files, the semantic
  // pass needs the tree, and the path map and the lists are filled from both.
  auto view = std::make_unique<ProgramView>();
  view->mainPath = mainPath;
  std::map<std::string, std::string> overlay;
  for (auto& [p, t] : docs_)
    if (p != mainPath) overlay.emplace(p, t);
  view->sources.setOverlay(std::move(overlay));
  FileId main = view->sources.addFile(mainPath, std::move(text));
  view->program = parseProgram(view->sources, main, view->diags, commandTakesNoArguments);
  view->analysis = analyze(view->program, CommandTable::builtin(), view->sources, view->diags);
  for (FileId id = 0; id < view->sources.fileCount(); ++id)
    view->fileByPath.emplace(normalPath(view->sources.file(id).path), id);
  collect(view->program.statements, *view);
  // A label's occurrence where it is defined starts at its '.': the name is what is renamed.
  for (Symbol& sym : view->analysis.symbols) {
    if (sym.kind != SymbolKind::Label) continue;
    for (SourceRange& r : sym.references) {
      if (r.begin.file >= view->sources.fileCount()) continue;
      std::string_view line = view->sources.file(r.begin.file).line(r.begin.line);
      // `.loop` at column 5 has its '.' at index 4: the range becomes 6 to 10, the four letters. A
      // use such as `Goto loop` has no '.' where its range begins and is kept.
      if (r.begin.col >= 1 && r.begin.col <= line.size() && line[r.begin.col - 1] == '.') {
        ++r.begin.col;
        r.end = r.begin;
        r.end.col += static_cast<uint32_t>(sym.name.text.size());
      }
    }
    if (!sym.references.empty()) sym.name.range = sym.references.front();
  }

  std::vector<FileDiagnostics> out;
  std::map<FileId, size_t> slot;
  std::set<std::string> files;
  for (auto& [p, id] : view->fileByPath) {
    if (files.insert(p).second) {
      slot[id] = out.size();
      out.push_back(FileDiagnostics{p, {}, view.get()});
    }
    if (p != mainPath) {
      mainOf_[p] = mainPath;
      // A buffer analysed on its own before turns out to be part of this program.
      if (views_.count(p)) {
        // Files that only the dropped program had shown get an empty list, or their messages would
        // stay in the editor.
        for (const std::string& q : published_[p])
          if (!view->fileByPath.count(q)) out.push_back(FileDiagnostics{q, {}, nullptr});
        published_.erase(p);
        views_.erase(p);
      }
    }
  }
  for (const Diagnostic& d : view->diags.sorted()) {
    // A message without a usable position is shown in the main file.
    FileId id = d.loc.valid() && d.loc.file < view->sources.fileCount() ? d.loc.file : main;
    auto s = slot.find(id);
    if (s != slot.end()) out[s->second].diagnostics.push_back(d);
  }
  // Files that left the program since its last analysis get an empty list, which clears what was
  // shown for them.
  for (const std::string& p : published_[mainPath])
    if (!files.count(p)) out.push_back(FileDiagnostics{p, {}, nullptr});
  published_[mainPath] = files;
  // Moving the pointer leaves the view at its address, so the `view` pointers in `out` stay good
  // until the next analysis of this main.
  views_[mainPath] = std::move(view);
  return out;
}

}  // namespace kxc::lsp
