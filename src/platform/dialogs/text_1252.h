// Conversion between the program's texts, Windows-1252 bytes, and the UTF-8 texts of the
// dialog toolkit.
#pragma once

#include <string>

namespace kx::platform::dialogs {

// Every byte string gives valid UTF-8; a NUL byte ends the text.
std::string windows1252ToUtf8(const std::string& bytes);
// A character that Windows-1252 lacks, and each byte of a malformed sequence, becomes '?'.
std::string utf8ToWindows1252(const std::string& utf8);

}  // namespace kx::platform::dialogs
