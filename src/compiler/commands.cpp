// The command table: the generated rows of the runtime's registry turned into CommandInfo
// records sorted by their lower-case names, with lookup and the signature text messages quote.
#include "compiler/commands.h"

#include <algorithm>

#include "compiler/commands_table.h"

namespace kxc {

namespace {

// Changes ASCII letters only, whatever the locale, so keys come out the same on each machine.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Int and Void have no tag and show as a bare name.
const char* tagText(ValueType t) {
  switch (t) {
    case ValueType::Float:
      return "#";
    case ValueType::String:
      return "$";
    default:
      return "";
  }
}

}  // namespace

size_t CommandInfo::requiredCount() const {
  size_t n = 0;
  for (const auto& p : params)
    if (!p.hasDefault) ++n;
  return n;
}

// String defaults are put in quotes, so an empty one still shows, as in name$="".
std::string CommandInfo::signature() const {
  std::string out = "(";
  for (size_t i = 0; i < params.size(); ++i) {
    const CommandParam& p = params[i];
    if (i > 0) out += ", ";
    out += p.name;
    out += tagText(p.type);
    if (p.hasDefault) {
      out += '=';
      out += p.type == ValueType::String ? "\"" + p.defaultText + "\"" : p.defaultText;
    }
  }
  return out + ")";
}

// Keys already given are kept and missing ones are made from the name. Sorting is required by the
// binary search in find; being stable, it leaves commands with equal keys in the order given.
CommandTable::CommandTable(std::vector<CommandInfo> commands) : commands_(std::move(commands)) {
  for (auto& c : commands_)
    if (c.key.empty()) c.key = lower(c.name);
  std::stable_sort(commands_.begin(), commands_.end(),
                   [](const CommandInfo& a, const CommandInfo& b) { return a.key < b.key; });
}

const CommandInfo* CommandTable::find(std::string_view key) const {
  // Finds the first key not less than the one asked for, which may be a different command, hence
  // the second test. The pointer returned points into the table and lives as long as it does.
  auto it = std::lower_bound(commands_.begin(), commands_.end(), key,
                             [](const CommandInfo& c, std::string_view k) { return c.key < k; });
  if (it == commands_.end() || it->key != key) return nullptr;
  return &*it;
}

const CommandTable& CommandTable::builtin() {
  // Built on the first call and shared from then on.
  static const CommandTable table = [] {
    std::vector<CommandInfo> list;
    list.reserve(generated::kCommandCount);
    for (size_t i = 0; i < generated::kCommandCount; ++i) {
      const generated::CommandRow& row = generated::kCommands[i];
      CommandInfo c;
      c.name = row.name;
      c.key = lower(row.name);
      c.descriptor = row.descriptor;
      c.linkName = row.linkName;
      c.result = row.result;
      for (size_t k = 0; k < row.paramCount; ++k) {
        // A command's parameters are one run of kParams: firstParam 5 with paramCount 2 takes rows
        // 5 and 6.
        const generated::ParamRow& p = generated::kParams[row.firstParam + k];
        c.params.push_back({p.name, p.type, p.hasDefault, p.defaultText});
      }
      list.push_back(std::move(c));
    }
    return CommandTable(std::move(list));
  }();
  return table;
}

bool commandTakesNoArguments(std::string_view key) {
  const CommandInfo* command = CommandTable::builtin().find(key);
  // An unknown name gives false, and so does a command whose parameters all have defaults.
  return command && command->params.empty();
}

}  // namespace kxc
