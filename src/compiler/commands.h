// The runtime's commands as the compiler sees them: name, result, parameters with their types
// and defaults, and the link name a call goes to. The table is generated at build time from the
// runtime's own registry, so the compiler and the runtime cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxc {

enum class ValueType : uint8_t { Void, Int, Float, String };

struct CommandParam {
  std::string name;  // as the descriptor writes it (centre_x)
  ValueType type = ValueType::Int;
  bool hasDefault = false;
  std::string defaultText;  // as the descriptor writes it: "0", "-1", "" (for =""), "12"
};

struct CommandInfo {
  std::string name;        // the descriptor's capitalisation (LoadFont)
  std::string key;         // lower case, for lookup
  std::string descriptor;  // the registered text (%LoadFont$fontname%height=12...)
  std::string linkName;    // _floadfont
  ValueType result = ValueType::Void;
  std::vector<CommandParam> params;
  size_t requiredCount() const;   // parameters without a default
  std::string signature() const;  // "(x, y, text$, centre_x=0, centre_y=0)"
};

// Whether the registry's command of that lower-case name takes no arguments at all (`cls`): what
// the parser asks to say that such a statement's line should end after the name.
bool commandTakesNoArguments(std::string_view key);

class CommandTable {
 public:
  // The registry's commands (internal `_kx` names are not commands and are left out).
  static const CommandTable& builtin();
  explicit CommandTable(std::vector<CommandInfo> commands);

  const CommandInfo* find(std::string_view key) const;  // key in lower case
  const std::vector<CommandInfo>& all() const { return commands_; }

 private:
  std::vector<CommandInfo> commands_;  // sorted by key
};

}  // namespace kxc
