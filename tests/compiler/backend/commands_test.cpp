// The compiler's command table is the registry's: every command with its result, parameters
// and defaults, and no internal name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "compiler/commands.h"
#include "runtime/descriptor.h"
#include "runtime/runtime.h"

namespace {

// Holds the compiler's built-in command table against the descriptors the runtime registers, then
// tries lookups in it and in a table built by hand. The first test walks the registry, parses a
// descriptor and finds the entry by its lower-cased name; a closing count catches entries the
// registry does not have. converted brings the runtime's value types into the compiler's
// enumeration so the two can be compared, and turns whatever is not Int, Float or String into
// Void.
kxc::ValueType converted(kx::ValueType t) {
  switch (t) {
    case kx::ValueType::Int:
      return kxc::ValueType::Int;
    case kx::ValueType::Float:
      return kxc::ValueType::Float;
    case kx::ValueType::String:
      return kxc::ValueType::String;
    default:
      return kxc::ValueType::Void;
  }
}

TEST(CompilerCommands, EveryRegisteredCommandIsInTheTableAsItsDescriptorSays) {
  const kxc::CommandTable& table = kxc::CommandTable::builtin();
  kx::Runtime* runtime = runtimeGetRuntime();
  size_t commands = 0;
  while (const char* text = runtime->nextSymbol()) {
    // Skipped before the count goes up, because the size check at the end compares public commands
    // alone.
    if (text[0] == '_') continue;
    ++commands;
    auto d = kx::parseDescriptor(text);
    ASSERT_TRUE(d) << text;
    std::string key = d->name;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const kxc::CommandInfo* c = table.find(key);
    ASSERT_NE(c, nullptr) << text;
    EXPECT_EQ(c->descriptor, text);
    EXPECT_EQ(c->name, d->name);
    EXPECT_EQ(c->linkName, kx::linkName(text));
    EXPECT_EQ(c->result, converted(d->result)) << text;
    // A fatal check, since the loop below indexes both lists by the same i.
    ASSERT_EQ(c->params.size(), d->params.size()) << text;
    for (size_t i = 0; i < d->params.size(); ++i) {
      EXPECT_EQ(c->params[i].name, d->params[i].name) << text;
      EXPECT_EQ(c->params[i].type, converted(d->params[i].type)) << text;
      EXPECT_EQ(c->params[i].hasDefault, d->params[i].defaultValue.has_value()) << text;
      // value_or makes a missing default an empty text, so hasDefault is what tells none from an
      // empty one.
      EXPECT_EQ(c->params[i].defaultText, d->params[i].defaultValue.value_or("")) << text;
    }
  }
  EXPECT_EQ(table.all().size(), commands);
}

TEST(CompilerCommands, InternalNamesAreNotCommands) {
  const kxc::CommandTable& table = kxc::CommandTable::builtin();
  for (const auto& c : table.all()) {
    EXPECT_NE(c.descriptor[0], '_') << c.descriptor;
    // rfind from position 0 can match at the start alone, which makes it a prefix test.
    EXPECT_EQ(c.linkName.rfind("_f", 0), 0u) << c.descriptor;
  }
  for (const char* key : {"_kxdebugstmt", "kxdebugstmt", "_kxstrload", "kxstrload"})
    EXPECT_EQ(table.find(key), nullptr) << key;
  // RuntimeStats is registered by the core library but is a command like the others.
  ASSERT_NE(table.find("runtimestats"), nullptr);
}

TEST(CompilerCommands, LookupSignatureAndRequiredCount) {
  const kxc::CommandTable& table = kxc::CommandTable::builtin();
  struct Case {
    const char* key;
    const char* signature;
    // The parameters without a default: text has five, two of them with defaults, so 3.
    size_t required;
    kxc::ValueType result;
  };
  const Case cases[] = {
      {"text", "(x, y, text$, centre_x=0, centre_y=0)", 3, kxc::ValueType::Void},
      {"graphics", "(width, height, depth=0, mode=0)", 2, kxc::ValueType::Void},
      {"rnd", "(from#, to#=0)", 1, kxc::ValueType::Float},
      {"print", "(string$=\"\")", 0, kxc::ValueType::Void},
      {"millisecs", "()", 0, kxc::ValueType::Int},
      {"left", "(string$, count)", 2, kxc::ValueType::String},
      {"joyx", "(port=0)", 0, kxc::ValueType::Float},
  };
  for (const Case& c : cases) {
    const kxc::CommandInfo* info = table.find(c.key);
    ASSERT_NE(info, nullptr) << c.key;
    EXPECT_EQ(info->signature(), c.signature) << c.key;
    EXPECT_EQ(info->requiredCount(), c.required) << c.key;
    EXPECT_EQ(info->result, c.result) << c.key;
  }
  EXPECT_EQ(table.find("Text"), nullptr);  // keys are lower case
  EXPECT_EQ(table.find("nosuchcommand"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
}

TEST(CompilerCommands, ATableOfItsOwnSortsAndFinds) {
  kxc::CommandInfo b{"Beta", "", "Beta", "_fbeta", kxc::ValueType::Int, {}};
  kxc::CommandInfo a{"Alpha",
                     "",
                     "Alpha%x",
                     "_falpha",
                     kxc::ValueType::Void,
                     {{"x", kxc::ValueType::Int, false, ""}}};
  // Given in reverse order and with the second member, the key, left empty: the table has to
  // derive alpha and beta from the names and sort by them.
  kxc::CommandTable table({b, a});
  ASSERT_EQ(table.all().size(), 2u);
  EXPECT_EQ(table.all()[0].key, "alpha");
  ASSERT_NE(table.find("beta"), nullptr);
  EXPECT_EQ(table.find("beta")->linkName, "_fbeta");
}

}  // namespace
