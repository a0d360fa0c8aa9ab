// Programs for the semantic pass's tests: parsed, analysed, their messages formatted.
#include "sema_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kxc::test {

namespace {

// Folds only A to Z and leaves other bytes alone, so the locale plays no part. var and function
// compare the result with name.key, which lets a lookup take a name in any case.
std::string lowerText(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const char* severityText(Severity s) {
  switch (s) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    default:
      return "note";
  }
}

}  // namespace

std::unique_ptr<Compiled> compile(const std::string& text,
                                  const std::map<std::string, std::string>& includes) {
  auto c = std::make_unique<Compiled>();
  std::string mainPath = "main.kx";
  if (!includes.empty()) {
    // The process id separates test processes running at once, and the counter separates calls
    // within one process, so they do not write into each other's folders.
    static std::atomic<int> counter{0};
    std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) /
        ("kx_sema_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    for (const auto& [name, body] : includes) {
      // A name may hold a subfolder, as in lib/a.kx, which has to exist before the stream can open
      // the file.
      std::filesystem::create_directories((dir / name).parent_path());
      std::ofstream(dir / name, std::ios::binary) << body;
    }
    mainPath = (dir / "main.kx").string();
  }
  FileId main = c->sources.addFile(mainPath, text);
  Diagnostics parseDiags;
  c->program = parseProgram(c->sources, main, parseDiags);
  c->parseMessages = parseDiags.format(c->sources);
  // The pass gets the parser's messages too, as the compiler hands them over; the list below
  // keeps its own.
  Diagnostics diags;
  std::vector<Diagnostic> parsed = parseDiags.sorted();
  // Every parser message goes in as an error, whatever its severity was, so parsed.size() is the
  // count to beat: after 2 parser messages, hasErrors needs a third error. That comparison has to
  // come before the loop below, which shrinks parsed.
  for (const Diagnostic& d : parsed) diags.error(d.loc, d.message);
  c->analysis = analyze(c->program, CommandTable::builtin(), c->sources, diags);
  c->hasErrors = diags.errorCount() > parsed.size();
  for (const Diagnostic& d : diags.sorted()) {
    // Severity is left out of the match because re-adding may have changed it. Each match uses up
    // one parser message, so a second identical one stays in the list.
    auto same = std::find_if(parsed.begin(), parsed.end(), [&](const Diagnostic& p) {
      return p.loc.file == d.loc.file && p.loc.line == d.loc.line && p.loc.col == d.loc.col &&
             p.message == d.message;
    });
    if (same != parsed.end()) {
      parsed.erase(same);
      continue;
    }
    std::string where;
    if (d.loc.valid()) {
      if (d.loc.file != main)
        where = std::filesystem::path(c->sources.file(d.loc.file).path).filename().string() + ":";
      where += std::to_string(d.loc.line) + ":" + std::to_string(d.loc.col) + ": ";
    }
    c->messages.push_back(where + severityText(d.severity) + ": " + d.message);
  }
  return c;
}

// Within a function, parameters are tried before locals and locals before globals. An unknown fn
// gives null at once, without a look at the globals.
const Symbol* Compiled::var(const std::string& name, const std::string& fn) const {
  std::string key = lowerText(name);
  if (!fn.empty()) {
    const Symbol* f = function(fn);
    if (!f) return nullptr;
    for (const Symbol* p : f->params)
      if (p->name.key == key) return p;
    for (const Symbol* l : f->locals)
      if (l->name.key == key) return l;
    // A name a function does not declare is the Global of that name.
    for (const Symbol* g : analysis.globals)
      if (g->name.key == key) return g;
    return nullptr;
  }
  for (const Symbol* l : analysis.mainLocals)
    if (l->name.key == key) return l;
  for (const Symbol& s : analysis.symbols)
    if ((s.kind == SymbolKind::Global || s.kind == SymbolKind::Const) && s.name.key == key)
      return &s;
  return nullptr;
}

const Symbol* Compiled::function(const std::string& name) const {
  std::string key = lowerText(name);
  for (const Symbol* f : analysis.functions)
    if (f->name.key == key) return f;
  return nullptr;
}

// The index counts from 0, and at() throws when it is past the end.
Stmt& Compiled::statement(size_t index, const std::string& fn) {
  if (fn.empty()) return *program.statements.at(index);
  const Symbol* f = function(fn);
  return *f->function->body.at(index);
}

}  // namespace kxc::test
