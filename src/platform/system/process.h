// Starting another program from a command line, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx::platform {

// Splits a command line into words the way Windows programs parse theirs: blanks separate
// words, double quotes group, 2n backslashes before a quote give n backslashes and a quote
// toggle, 2n+1 give n backslashes and a literal quote, other backslashes are literal, and
// "" inside a quoted part gives a literal quote.
std::vector<std::string> splitCommandLine(std::string_view line);

// Starts the program named by the first word (searched on PATH) with the caller's environment
// and current directory, and waits for it to end. Returns false if it could not be started.
bool runAndWait(std::string_view commandLine);

}  // namespace kx::platform
