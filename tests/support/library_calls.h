// Calls of one library's commands by their registered text, for tests: a text the library does
// not register fails the test.
#pragma once

#include <gtest/gtest.h>

#include "support/library_handlers.h"

namespace kxtest {

// The handler registered under text, or null (and a test failure).
inline void* handler(kx::CommandLibrary& library, const char* text) {
  const auto& table = handlersOf(library);
  auto it = table.find(text);
  EXPECT_NE(it, table.end()) << text;
  return it == table.end() ? nullptr : it->second;
}

template <class R, class... A>
R call(kx::CommandLibrary& library, const char* text, A... args) {
  return reinterpret_cast<R (*)(A...)>(handler(library, text))(args...);
}

}  // namespace kxtest
