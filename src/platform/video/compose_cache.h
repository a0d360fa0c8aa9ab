// Where the X library keeps its parsed table of compose sequences between runs.
#pragma once

#include <string>

namespace kx::platform {

// Opening the X input method parses the locale's compose table, some 500 KB of text, about
// 10 ms at every start. The X library keeps a parsed copy when XCOMPOSECACHE names a
// directory of the user's; unless the user set one, this points it at our own cache
// directory ($XDG_CACHE_HOME, else ~/.cache, then kestrix/compose), made private to the user
// when missing. Nothing is done without an X display. Returns the directory in use, empty when
// there is none (no X display, no home, or it cannot be made).
std::string useComposeCache();

}  // namespace kx::platform
