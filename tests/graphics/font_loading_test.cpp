// The font libraries load when a program first measures or draws text, not when it opens a
// display: a window shown without text starts as fast as the window alone. Which shared
// libraries a run loaded is read from the dynamic loader's own account of them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/run_module.h"

namespace {

// Runs one case of font_when_needed with the loader's file log on standard error.
kxtest::ProcessResult runCase(int number) {
  setenv("LD_DEBUG", "files", 1);
  kxtest::ProcessResult r = kxtest::runKxrun("font_when_needed_" + std::to_string(number), false);
  unsetenv("LD_DEBUG");
  return r;
}

bool loaded(const kxtest::ProcessResult& r, const char* library) {
  return r.err.find(library) != std::string::npos;
}

TEST(FontLoading, TheFontLibrariesLoadAtTheFirstTextOnly) {
  struct Case {
    int number;
    bool fonts;  // whether the run needs the font libraries
    std::vector<std::string> reports;
  } cases[] = {
      {1, false, {"onLog: done", "onEnd: Program has ended"}},
      {2, true, {"onLog: 12", "onLog: done", "onEnd: Program has ended"}},
      {3, true, {"onLog: done", "onEnd: Program has ended"}},
  };
  for (const Case& c : cases) {
    kxtest::ProcessResult r = runCase(c.number);
    EXPECT_EQ(r.status, 0) << c.number << r.err;
    EXPECT_EQ(kxtest::reports(r.err), c.reports) << c.number;
    EXPECT_EQ(loaded(r, "libfontconfig"), c.fonts) << c.number;
    EXPECT_EQ(loaded(r, "libfreetype"), c.fonts) << c.number;
  }
}

}  // namespace
