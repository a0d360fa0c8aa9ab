// The maths and string libraries register exactly their texts, in order, after the core
// library and before the file library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "files/files_library.h"
#include "kestrix/kestrix.h"
#include "language/core_library.h"
#include "runtime/descriptor.h"
#include "runtime/libraries.h"
#include "text_math/text_math_libraries.h"

namespace {

// Checks which command texts the maths and string libraries hand out and where the libraries stand
// in the program's list. textsOf() gives link() a callback that records each text in the order of
// the calls, so comparing the vectors catches a missing, extra or moved entry. A null handler
// fails the test, but its text is still recorded and the comparison goes on. The test of the
// library order compares addresses instead.
std::vector<std::string> textsOf(kx::CommandLibrary& lib) {
  std::vector<std::string> texts;
  lib.link([&](const char* text, void* handler) {
    EXPECT_NE(handler, nullptr) << text;
    texts.emplace_back(text);
  });
  return texts;
}

TEST(TextMathRegistry, MathTextsInOrder) {
  // Default values are part of the compared text, so changing the 0 in "#to=0" fails here as well.
  EXPECT_EQ(textsOf(kx::mathLibrary()),
            (std::vector<std::string>{
                "#Sin#degrees", "#Cos#degrees", "#Tan#degrees", "#ASin#float", "#ACos#float",
                "#ATan#float", "#ATan2#floata#floatb", "#Sqr#float", "#Floor#float", "#Ceil#float",
                "#Exp#float", "#Log#float", "#Log10#float", "#Rnd#from#to=0", "SeedRnd%seed"}));
}

TEST(TextMathRegistry, StringTextsInOrder) {
  EXPECT_EQ(textsOf(kx::stringsLibrary()),
            (std::vector<std::string>{
                "$String$string%repeat", "$Left$string%count", "$Right$string%count",
                "$Replace$string$from$to", "%Instr$string$find%from=1",
                "$Mid$string%start%count=-1", "$Upper$string", "$Lower$string", "$Trim$string",
                "$LSet$string%size", "$RSet$string%size", "$Chr%ascii", "%Asc$string",
                "%Len$string", "$Hex%value", "$Bin%value", "$CurrentDate", "$CurrentTime"}));
}

TEST(TextMathRegistry, LibrariesStartAfterCoreInOrder) {
  kx::installKestrix();
  const auto& libs = kx::commandLibraries();
  // Stops the test before the four index accesses below could run past the end; further libraries
  // may follow these.
  ASSERT_GE(libs.size(), 4u);
  EXPECT_EQ(libs[0], &kx::coreLibrary());
  EXPECT_EQ(libs[1], &kx::mathLibrary());
  EXPECT_EQ(libs[2], &kx::stringsLibrary());
  EXPECT_EQ(libs[3], &kx::filesLibrary());
}

TEST(TextMathRegistry, EveryTextHasItsOwnLinkName) {
  // One set serves both libraries, so a clash between a maths and a string command is found too:
  // the second insert of a name returns false.
  std::set<std::string> links;
  for (kx::CommandLibrary* lib : {&kx::mathLibrary(), &kx::stringsLibrary()})
    for (const std::string& text : textsOf(*lib))
      EXPECT_TRUE(links.insert(kx::linkName(text.c_str())).second) << text;
  // Two sample names pin the form of a link name, since uniqueness alone would accept any distinct
  // strings.
  EXPECT_EQ(links.count("_frnd"), 1u);
  EXPECT_EQ(links.count("_fcurrenttime"), 1u);
}

}  // namespace
