// Symbol descriptors: the registered text of a command, such as "%KeyDown%key" or
// "#Rnd#from#to=0", and the link name that compiled code uses for any registered text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

enum class ValueType { None, Int, Float, String };

struct Parameter {
  ValueType type;
  std::string name;
  std::optional<std::string> defaultValue;  // as written: "0", "-1", "" (for =""), ...
};

struct Descriptor {
  ValueType result = ValueType::None;
  std::string name;
  std::vector<Parameter> params;
};

// Parses a command descriptor; nullopt when the text does not follow the grammar (internal
// names beginning with '_' are not descriptors).
std::optional<Descriptor> parseDescriptor(std::string_view text);

// The name compiled code uses for a registered text: "_kxStrLoad" -> "__kxStrLoad",
// "%KeyDown%key" -> "_fkeydown".
std::string linkName(std::string_view text);

}  // namespace kx
