// Between the editor's text and the compiler's: file URIs and paths, and the encodings. Program
// text is 8-bit, one byte per character; the protocol's strings are UTF-8 in JSON and its
// columns count UTF-16 units. A character below 256 is one byte here and one unit there, so
// the texts are converted character by character and columns need no conversion.
#pragma once

#include <string>
#include <string_view>

namespace kxc::lsp {

// file:///a%20b/c.kx -> /a b/c.kx; "" when the URI is not a file URI.
std::string uriToPath(std::string_view uri);
// /a b/c.kx -> file:///a%20b/c.kx (the path made absolute and lexically normal first).
std::string pathToUri(std::string_view path);
// The absolute, lexically normal form of a path, the key of every file the server keeps.
std::string normalPath(std::string_view path);

// UTF-8 from the editor to the program's bytes: each character below 256 becomes that byte,
// any other character '?'; a malformed sequence's bytes are kept as they are.
std::string fromEditor(std::string_view utf8);
// The program's bytes to UTF-8 for the editor (each byte the character of that number).
std::string toEditor(std::string_view bytes);

}  // namespace kxc::lsp
