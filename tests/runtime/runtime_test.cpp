// The Runtime interface: identity, version, symbol enumeration and lookup.
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<const char*> enumerate(kx::Runtime* rt) {
  std::vector<const char*> texts;
  while (const char* t = rt->nextSymbol()) texts.push_back(t);
  return texts;
}

TEST(Runtime, IsOneObjectWithVersion142) {
  kx::Runtime* a = runtimeGetRuntime();
  EXPECT_EQ(a, runtimeGetRuntime());
  EXPECT_EQ(a->version(), 142);
  EXPECT_EQ(a->version(), 142);
}

TEST(Runtime, EnumeratesInAddressOrderAndAgainAfterTheEnd) {
  kx::Runtime* rt = runtimeGetRuntime();
  auto first = enumerate(rt);
  ASSERT_FALSE(first.empty());
  for (size_t i = 1; i < first.size(); ++i) EXPECT_LT(first[i - 1], first[i]);
  auto second = enumerate(rt);
  EXPECT_EQ(first, second);
}

TEST(Runtime, FindSymbolMatchesTheTextPointerOnly) {
  kx::Runtime* rt = runtimeGetRuntime();
  const char* text = nullptr;
  void* handler = nullptr;
  while (const char* t = rt->nextSymbol()) {
    if (!text && std::strcmp(t, "DebugLog$text") == 0) {
      text = t;
      handler = rt->findSymbol(t);
    }
  }
  ASSERT_NE(text, nullptr);
  EXPECT_NE(handler, reinterpret_cast<void*>(intptr_t{-1}));
  // The enumeration ended, so the registry is empty again.
  EXPECT_EQ(rt->findSymbol(text), reinterpret_cast<void*>(intptr_t{-1}));

  // With the registry filled, a copy of the text is not found.
  const char* t = rt->nextSymbol();
  ASSERT_NE(t, nullptr);
  std::string copy = t;
  EXPECT_NE(rt->findSymbol(t), reinterpret_cast<void*>(intptr_t{-1}));
  EXPECT_EQ(rt->findSymbol(copy.c_str()), reinterpret_cast<void*>(intptr_t{-1}));
  rt->shutdown();  // empties the registry; the next enumeration starts afresh
  EXPECT_EQ(rt->findSymbol(t), reinterpret_cast<void*>(intptr_t{-1}));
}

}  // namespace
