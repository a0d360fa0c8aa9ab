#include "runtime/descriptor.h"
#include "kestrix/kestrix.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/libraries.h"

namespace kx {
namespace {

struct LinkCase {
  const char* text;
  const char* link;
};

TEST(LinkName, FollowsTheNamingRule) {
  const LinkCase cases[] = {
      {"_kxStrLoad", "__kxStrLoad"},
      {"_kxDebugStmt", "__kxDebugStmt"},
      {"%KeyDown%key", "_fkeydown"},
      {"%LoadFont$fontname%height=12%bold=0%italic=0%underline=0", "_floadfont"},
      {"End", "_fend"},
      {"#JoyX%port=0", "_fjoyx"},
      {"%SendNetMsg%type$msg%from_player%to_player=0%reliable=1", "_fsendnetmsg"},
      {"RuntimeStats", "_fruntimestats"},
      {"$GfxDriverName%driver", "_fgfxdrivername"},
  };
  for (const auto& c : cases) EXPECT_EQ(linkName(c.text), c.link) << c.text;
}

TEST(Descriptor, ParsesResultParametersAndDefaults) {
  auto d = parseDescriptor("Graphics%width%height%depth=0%mode=0");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->result, ValueType::None);
  EXPECT_EQ(d->name, "Graphics");
  ASSERT_EQ(d->params.size(), 4u);
  EXPECT_EQ(d->params[0].name, "width");
  EXPECT_FALSE(d->params[1].defaultValue);
  EXPECT_EQ(d->params[2].defaultValue, "0");

  d = parseDescriptor("#Rnd#from#to=0");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->result, ValueType::Float);
  EXPECT_EQ(d->params[1].type, ValueType::Float);
  EXPECT_EQ(d->params[1].defaultValue, "0");

  d = parseDescriptor("$Input$prompt=\"\"");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->result, ValueType::String);
  EXPECT_EQ(d->params[0].defaultValue, "");

  d = parseDescriptor("%SendNetMsg%type$msg%from_player%to_player=0%reliable=1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->params[2].name, "from_player");
  EXPECT_EQ(d->params[4].defaultValue, "1");

  d = parseDescriptor("%JoyType%port=-1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->params[0].defaultValue, "-1");
}

TEST(Descriptor, RejectsTextsOutsideTheGrammar) {
  for (const char* bad : {"", "_kxStrLoad", "%", "Foo%", "Foo%x=", "Foo$s=1", "Foo%x=abc",
                          "Foo%x=\"\"", "Foo x", "%Foo%x%"}) {
    EXPECT_FALSE(parseDescriptor(bad)) << bad;
  }
}

TEST(Registry, EveryTextParsesAndGivesADistinctLinkName) {
  std::set<std::string> links;
  std::set<std::string> texts;
  installKestrix();
  registerAllSymbols([&](const char* text, void* handler) {
    EXPECT_NE(handler, nullptr) << text;
    texts.insert(text);
    if (text[0] != '_' || std::string(text) == "RuntimeStats") {
      EXPECT_TRUE(parseDescriptor(text)) << text;
    }
    links.insert(linkName(text));
  });
  EXPECT_EQ(links.size(), texts.size());
  EXPECT_GE(texts.size(), 24u);  // at least the string symbols and the system texts
}

}  // namespace
}  // namespace kx
