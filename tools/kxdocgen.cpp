// kxdocgen: writes the command reference (docs/commands.md) and the table of
// `kxc --help-command` from the runtime's registry and the libraries' descriptions
// (runtime/command_docs.h), and checks the two against each other.
//   kxdocgen --markdown OUT.md --help-table OUT.cpp   write both (problems are warnings)
//   kxdocgen --check                                  list the problems; status 1 if any
// A problem is a registered command without a description, a description of a command that is
// not registered, a command described twice, or a `Name` in a description that is no command.
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/command_docs.h"
#include "runtime/descriptor.h"
#include "runtime/runtime.h"

namespace {

struct Entry {
  const kx::CommandDoc* doc;
  const kx::CommandDocSection* section;
};

// Words of the language that a description may put in backquotes without being commands.
const std::set<std::string> kLanguageWords = {
    "True",   "False",   "Null",    "Global", "Local",  "Const",   "Dim",    "Type",   "Field",
    "New",    "Delete",  "Each",    "First",  "Last",   "Before",  "After",  "Insert", "Function",
    "Return", "If",      "Then",    "Else",   "ElseIf", "EndIf",   "While",  "Wend",   "Repeat",
    "Until",  "Forever", "For",     "To",     "Step",   "Next",    "Select", "Case",   "Default",
    "Data",   "Read",    "Restore", "Goto",   "Gosub",  "Include", "Exit",   "And",    "Or",
    "Not",    "Xor",     "Mod",     "Shl",    "Shr",    "Sar",     "Int",    "Float",  "Str",
    "Pi",     "Abs",     "Sgn",     "Handle", "Object"};

std::vector<kx::CommandDocSection> allSections() {
  std::vector<kx::CommandDocSection> out;
  for (auto lib : {kx::graphicsCommandDocs, kx::soundCommandDocs, kx::inputCommandDocs,
                   kx::filesCommandDocs, kx::textMathCommandDocs, kx::systemCommandDocs,
                   kx::multiplayerCommandDocs, kx::extrasCommandDocs})
    for (const auto& s : lib()) out.push_back(s);
  return out;
}

std::string typeSuffix(kx::ValueType t) {
  switch (t) {
    case kx::ValueType::Float:
      return "#";
    case kx::ValueType::String:
      return "$";
    default:
      return "";
  }
}

std::string resultName(kx::ValueType t) {
  switch (t) {
    case kx::ValueType::Int:
      return "integer";
    case kx::ValueType::Float:
      return "float";
    case kx::ValueType::String:
      return "string";
    default:
      return "";
  }
}

// The call as a program writes it: LoadFont(fontname$, height = 12, bold = 0).
std::string signature(const kx::Descriptor& d) {
  std::string s = d.name + "(";
  for (size_t i = 0; i < d.params.size(); ++i) {
    const auto& p = d.params[i];
    if (i) s += ", ";
    s += p.name + typeSuffix(p.type);
    if (p.defaultValue) {
      std::string v = *p.defaultValue;
      if (p.type == kx::ValueType::String && (v.empty() || v[0] != '"')) v = "\"" + v + "\"";
      s += " = " + v;
    }
  }
  return s + ")";
}

std::vector<std::string> splitErrors(const char* errors) {
  std::vector<std::string> out;
  std::string e = errors;
  size_t start = 0;
  while (start < e.size()) {
    size_t end = e.find("; ", start);
    if (end == std::string::npos) end = e.size();
    out.push_back(e.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// The backquoted words of text that look like a command's name.
std::vector<std::string> mentions(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = text.find('`', pos)) != std::string::npos) {
    size_t end = text.find('`', pos + 1);
    if (end == std::string::npos) break;
    std::string word = text.substr(pos + 1, end - pos - 1);
    bool name = !word.empty() && std::isupper(static_cast<unsigned char>(word[0]));
    for (char c : word)
      if (!std::isalnum(static_cast<unsigned char>(c))) name = false;
    if (name) out.push_back(word);
    pos = end + 1;
  }
  return out;
}

std::string cLiteral(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else if (c == '\n')
      out += "\\n\"\n    \"";
    else
      out += c;
  }
  return out + "\"";
}

// Text wrapped to width, each line opened by indent.
std::string wrap(const std::string& text, const std::string& indent, size_t width = 92) {
  std::string out, line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    pos = end + 1;
  }
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

std::string anchor(const std::string& title) {
  std::string a;
  for (char c : title) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (c == ' ' || c == '-')
      a += '-';
  }
  return a;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::string old;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) old.append(buf, n);
    std::fclose(f);
  }
  if (old == text) return true;  // unchanged: nothing that depends on it is rebuilt
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "kxdocgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string markdownPath, tablePath;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--check") {
      check = true;
    } else if ((a == "--markdown" || a == "--help-table") && i + 1 < argc) {
      (a == "--markdown" ? markdownPath : tablePath) = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: kxdocgen --markdown OUT.md --help-table OUT.cpp | kxdocgen --check\n");
      return 2;
    }
  }
  if (!check && (markdownPath.empty() || tablePath.empty())) {
    std::fprintf(stderr, "kxdocgen: give --markdown and --help-table, or --check\n");
    return 2;
  }

  // The registry's commands by name.
  std::map<std::string, kx::Descriptor> registered;
  kx::Runtime* runtime = runtimeGetRuntime();
  while (const char* text = runtime->nextSymbol()) {
    if (text[0] == '_') continue;
    if (auto d = kx::parseDescriptor(text)) registered.emplace(d->name, std::move(*d));
  }

  std::vector<std::string> problems;
  std::vector<kx::CommandDocSection> sections = allSections();
  std::map<std::string, Entry> described;
  for (const auto& s : sections)
    for (const auto& doc : s.docs) {
      if (!registered.count(doc.name))
        problems.push_back(std::string("described but not registered: ") + doc.name + " (section " +
                           s.title + ")");
      if (!described.emplace(doc.name, Entry{&doc, &s}).second)
        problems.push_back(std::string("described twice: ") + doc.name);
      if (std::string(doc.summary).empty())
        problems.push_back(std::string("empty description: ") + doc.name);
      for (const std::string& text : {std::string(doc.summary), std::string(doc.errors)})
        for (const std::string& m : mentions(text))
          if (!registered.count(m) && !kLanguageWords.count(m))
            problems.push_back(std::string("the description of ") + doc.name + " names `" + m +
                               "`, which is no command");
    }
  for (const auto& [name, d] : registered)
    if (!described.count(name)) problems.push_back("registered but not described: " + name);

  for (const auto& p : problems) std::fprintf(stderr, "kxdocgen: %s\n", p.c_str());
  if (check) return problems.empty() ? 0 : 1;

  // The reference.
  std::string md =
      "# Command reference\n\n"
      "Every command the runtime offers a program, grouped by library. Each entry gives the call "
      "with its parameters as a program writes them (`$` a string, `#` a float, no mark an "
      "integer; `= value` a default that may be left out), what it gives back, what it does, the "
      "runtime errors it can raise and, where it helps, a short example. A command that gives "
      "nothing back is a statement: `Color 255, 0, 0`; one that gives a value is called with "
      "parentheses: `x = Rand(1, 6)`. Names are not case-sensitive.\n\n"
      "Commands that load or open something give 0 when they cannot; run with `kxrun --debug` to "
      "have the reason logged. `kxc --help-command NAME` prints one entry. The language itself "
      "is described in `language.md`.\n\n"
      "This file is generated from the runtime's registry and the descriptions beside each "
      "library's registration (`src/*/*_docs.cpp`).\n\n## Contents\n\n";
  for (const auto& s : sections)
    md += "- [" + std::string(s.title) + "](#" + anchor(s.title) + ")\n";
  std::string table;
  for (const auto& s : sections) {
    md += "\n## " + std::string(s.title) + "\n\n" + s.intro + "\n";
    for (const auto& doc : s.docs) {
      auto it = registered.find(doc.name);
      if (it == registered.end()) continue;
      const kx::Descriptor& d = it->second;
      std::string sig = signature(d), result = resultName(d.result);
      std::string resultText = result.empty() ? "a statement" : "gives " + result;
      md += "\n### " + std::string(doc.name) + "\n\n`" + sig + "`: " + resultText + "\n\n" +
            doc.summary + "\n";
      std::string help = sig + (result.empty() ? "" : " -> " + result) + "    [" + s.title + "]\n" +
                         wrap(doc.summary, "  ");
      auto errs = splitErrors(doc.errors);
      if (errs.empty()) {
        md += "\nErrors: none.\n";
      } else {
        md += "\nErrors:";
        std::string h = "Errors:";
        for (size_t i = 0; i < errs.size(); ++i) {
          md += std::string(i ? ";" : "") + " " + errs[i];
          h += std::string(i ? ";" : "") + " " + errs[i];
        }
        md += ".\n";
        help += wrap(h + ".", "  ");
      }
      std::string example = doc.example;
      if (!example.empty()) {
        md += "\n```kx\n" + example + (example.back() == '\n' ? "" : "\n") + "```\n";
        help += "  Example:\n";
        size_t pos = 0;
        while (pos < example.size()) {
          size_t end = example.find('\n', pos);
          if (end == std::string::npos) end = example.size();
          help += "    " + example.substr(pos, end - pos) + "\n";
          pos = end + 1;
        }
      }
      std::string lower;
      for (char c : std::string(doc.name))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      table += "    {" + cLiteral(lower) + ",\n     " + cLiteral(help) + "},\n";
    }
  }
  std::vector<std::string> missing;
  for (const auto& [name, d] : registered)
    if (!described.count(name)) missing.push_back(name);
  if (!missing.empty()) {
    md += "\n## Not yet described\n\n";
    for (const auto& name : missing) md += "- `" + signature(registered[name]) + "`\n";
  }

  std::string cpp =
      "// Generated by kxdocgen from the runtime's registry and the libraries' descriptions. "
      "Do not edit.\n"
      "#include \"compiler/command_help.h\"\n\n"
      "#include <cctype>\n#include <cstddef>\n\n"
      "namespace kxc {\n\nnamespace {\n\n"
      "struct HelpRow {\n  const char* name;  // in lower case\n  const char* text;\n};\n\n"
      "const HelpRow kHelp[] = {\n" +
      table +
      "    {nullptr, nullptr}};\n\n}  // namespace\n\n"
      "const char* commandHelp(std::string_view name) {\n"
      "  for (const HelpRow* row = kHelp; row->name; ++row) {\n"
      "    std::string_view n = row->name;\n"
      "    if (n.size() != name.size()) continue;\n"
      "    bool same = true;\n"
      "    for (size_t i = 0; i < n.size() && same; ++i)\n"
      "      same = n[i] == std::tolower(static_cast<unsigned char>(name[i]));\n"
      "    if (same) return row->text;\n"
      "  }\n"
      "  return nullptr;\n"
      "}\n\n}  // namespace kxc\n";
  return writeFile(markdownPath, md) && writeFile(tablePath, cpp) ? 0 : 1;
}
