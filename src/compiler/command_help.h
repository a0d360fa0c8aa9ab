// The entries of `kxc --help-command NAME`: each command's call, result, description, errors and
// example as plain text, generated at build time by kxdocgen from the libraries' descriptions.
#pragma once

#include <string_view>

namespace kxc {

// The entry of the command named `name` (any case), or null when there is no such command.
const char* commandHelp(std::string_view name);

}  // namespace kxc
