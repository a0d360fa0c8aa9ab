// Gorvelle's module image as kxc builds it from the game's source: the entry at offset 0, every
// global, type and function under the compiler's names, type descriptors with their fields, the
// start-up's order of commands, and nothing linked but module symbols and runtime commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_files.h"
#include "runtime/descriptor.h"
#include "runtime/runtime.h"
#include "support/run_module.h"

namespace {

struct Entry {
  std::string name;
  uint32_t offset;
};

// The three tables and the code of a module image file.
struct Image {
  std::vector<uint8_t> code;
  std::vector<Entry> symbols, relative, absolute;

  const Entry* symbol(const std::string& name) const {
    for (const auto& e : symbols)
      if (e.name == name) return &e;
    return nullptr;
  }
  int32_t word(uint32_t offset) const {
    int32_t v;
    std::memcpy(&v, code.data() + offset, 4);
    return v;
  }
  // The end of the symbol at `offset`: the next symbol's offset, or the end of the code.
  uint32_t endOf(uint32_t offset) const {
    uint32_t end = static_cast<uint32_t>(code.size());
    for (const auto& e : symbols)
      if (e.offset > offset && e.offset < end) end = e.offset;
    return end;
  }
};

Image readImage(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> b(std::istreambuf_iterator<char>(f), {});
  Image m;
  size_t pos = 0;
  auto u32 = [&] {
    if (pos + 4 > b.size()) throw std::runtime_error("truncated image");
    uint32_t v;
    std::memcpy(&v, b.data() + pos, 4);
    pos += 4;
    return v;
  };
  auto table = [&](std::vector<Entry>& out) {
    int32_t n = static_cast<int32_t>(u32());
    for (int32_t i = 0; i < n; ++i) {
      auto nul = std::find(b.begin() + static_cast<long>(pos), b.end(), 0);
      if (nul == b.end()) throw std::runtime_error("unterminated name");
      std::string name(b.begin() + static_cast<long>(pos), nul);
      pos = static_cast<size_t>(nul - b.begin()) + 1;
      out.push_back({name, u32()});
    }
  };
  uint32_t size = u32();
  if (pos + size > b.size()) throw std::runtime_error("truncated code");
  m.code.assign(b.begin() + 4, b.begin() + 4 + size);
  pos += size;
  table(m.symbols);
  table(m.relative);
  table(m.absolute);
  if (pos != b.size()) throw std::runtime_error("bytes after the tables");
  return m;
}

const Image& gorvelle() {
  static const Image image = readImage(kxtest::modulePath("gorvelle"));
  return image;
}

const char* const kGlobals[] = {
    // state
    "player_x", "player_y", "player_vel", "player_f", "animcounter", "score", "level", "complete",
    "lives", "gravestone", "deathcounter", "protect", "bootson", "bootcounter", "screencounter",
    "chance",
    // images
    "player", "coatstand", "brolly", "bonus", "uea", "coat", "boot", "grave", "leftwall", "topwall",
    "bottomwall", "rightwall", "floor", "gameover", "startscreen", "title",
    // sounds
    "bump", "coatnoise", "scream", "mmmmm", "burp", "heehee", "brollynoise"};

const char* const kFunctions[] = {
    "startup",       "drawroom",   "score",       "moveplayer",  "drawplayer", "createcoatstands",
    "createbrollys", "createcoat", "createboots", "createbonus", "createuea",  "movecoatstands",
    "moveuea",       "boot",       "drawbonus",   "brolly",      "coat",       "boottimer",
    "death",         "nextlevel",  "gameover",    "resetvars",   "deletetypes"};

TEST(GorvelleModule, EntryAtZeroAndAnEmptyDataList) {
  const Image& m = gorvelle();
  const Entry* main = m.symbol("__MAIN");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->offset, 0u);
  const Entry* data = m.symbol("__DATA");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(m.word(data->offset), 0) << "the data list holds only its end";
}

TEST(GorvelleModule, EveryGlobalIsAZeroedWordUnderItsOwnName) {
  const Image& m = gorvelle();
  std::set<uint32_t> seen;
  for (const char* g : kGlobals) {
    const Entry* e = m.symbol(std::string("_v") + g);
    ASSERT_NE(e, nullptr) << g;
    EXPECT_EQ(e->offset % 4, 0u) << g;
    ASSERT_LE(e->offset + 4, m.code.size()) << g;
    EXPECT_EQ(m.word(e->offset), 0) << g << " starts at 0 until the start-up sets it";
    EXPECT_TRUE(seen.insert(e->offset).second) << g << " shares its word";
  }
}

TEST(GorvelleModule, EveryFunctionIsThere) {
  for (const char* f : kFunctions)
    EXPECT_NE(gorvelle().symbol(std::string("_f") + f), nullptr) << f;
}

TEST(GorvelleModule, TypeDescriptorsHoldEmptyListsAndTheirIntegerFields) {
  const struct {
    const char* name;
    int fields;
  } types[] = {{"coatstands", 7}, {"homer", 6}, {"brollys", 3},
               {"coat", 2},       {"boot", 2},  {"bonus", 3}};
  const Image& m = gorvelle();
  for (const auto& t : types) {
    std::string name = std::string("_t") + t.name;
    const Entry* e = m.symbol(name);
    ASSERT_NE(e, nullptr) << name;
    ASSERT_LE(e->offset + 4 * (11 + t.fields), m.code.size());
    // Used-list head: no fields, links to itself, type 0, count -1; free-list head likewise.
    for (int head : {0, 5}) {
      EXPECT_EQ(m.word(e->offset + 4 * head), 0) << name;
      EXPECT_EQ(m.word(e->offset + 4 * (head + 3)), 0) << name;
      EXPECT_EQ(m.word(e->offset + 4 * (head + 4)), -1) << name;
      for (int link : {1, 2}) {
        uint32_t site = e->offset + 4 * (head + link);
        auto rel = std::find_if(m.absolute.begin(), m.absolute.end(),
                                [&](const Entry& a) { return a.offset == site; });
        ASSERT_NE(rel, m.absolute.end()) << name << " word " << head + link;
        EXPECT_EQ(rel->name, name) << name << " word " << head + link;
        EXPECT_EQ(m.word(site), 4 * head) << name << " links to its own head";
      }
    }
    EXPECT_EQ(m.word(e->offset + 40), t.fields) << name;
    for (int i = 0; i < t.fields; ++i) EXPECT_EQ(m.word(e->offset + 44 + 4 * i), 1) << name;
  }
}

TEST(GorvelleModule, LinksOnlyAgainstModuleSymbolsAndRuntimeCommands) {
  std::set<std::string> registered;
  kx::Runtime* runtime = runtimeGetRuntime();
  while (const char* text = runtime->nextSymbol()) registered.insert(kx::linkName(text));
  const Image& m = gorvelle();
  std::set<std::string> unresolved;
  for (const auto* table : {&m.relative, &m.absolute})
    for (const auto& r : *table) {
      if (m.symbol(r.name) || registered.count(r.name)) continue;
      unresolved.insert(r.name);
    }
  for (const auto& name : unresolved)
    ADD_FAILURE() << name << " is neither the module's nor a command";
}

TEST(GorvelleModule, StartUpIssuesItsCommandsInOrder) {
  // The symbols the main program reaches by relative address (runtime calls and its globals),
  // in code order, up to the title screen: a call of startup, or the first command of its loop
  // when the compiler placed that inline.
  const Image& m = gorvelle();
  uint32_t end = m.endOf(0);
  std::vector<Entry> refs;
  for (const auto& r : m.relative)
    if (r.offset < end) refs.push_back(r);
  std::sort(refs.begin(), refs.end(),
            [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  std::vector<std::string> seen;
  for (const auto& c : refs) {
    if (c.name == "_fstartup" || c.name == "_fkeydown" || c.name == "_fcls") break;
    if (c.name != "__kxStrConst") seen.push_back(c.name);
  }
  // Display, font and buffer; then each picture and sound loaded into its global in order.
  std::vector<std::string> expected = {"__kxRestore", "_fapptitle",   "_fgraphics", "_floadfont",
                                       "_fsetfont",   "_fbackbuffer", "_fsetbuffer"};
  const char* images[] = {"player",   "coatstand", "brolly",      "bonus",
                          "uea",      "coat",      "boot",        "grave",
                          "leftwall", "topwall",   "bottomwall",  "rightwall",
                          "floor",    "gameover",  "startscreen", "title"};
  for (const char* g : images) {
    bool strip = std::string(g) == "player" || std::string(g) == "coatstand" ||
                 std::string(g) == "brolly" || std::string(g) == "bonus" ||
                 std::string(g) == "uea" || std::string(g) == "title";
    expected.push_back(strip ? "_floadanimimage" : "_floadimage");
    expected.push_back(std::string("_v") + g);
  }
  for (const char* g : {"bump", "coatnoise", "scream", "mmmmm", "burp", "heehee", "brollynoise"}) {
    expected.push_back("_floadsound");
    expected.push_back(std::string("_v") + g);
  }
  // The last handle may be stored among the start values that follow (no call in between).
  expected.pop_back();
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
  // Then the game's state is set (in any order) before the title screen.
  std::set<std::string> state(seen.begin() + expected.size(), seen.end());
  std::set<std::string> want = {"_vbrollynoise"};
  for (int i = 0; i < 16; ++i) want.insert(std::string("_v") + kGlobals[i]);
  EXPECT_EQ(state, want);
  // The data list is handed over before the first call.
  auto data = std::find_if(m.absolute.begin(), m.absolute.end(),
                           [](const Entry& a) { return a.name == "__DATA"; });
  ASSERT_NE(data, m.absolute.end());
  ASSERT_FALSE(refs.empty());
  EXPECT_LT(data->offset, refs.front().offset);
}

TEST(GorvelleModule, NamesEveryGameFileAndTheFont) {
  const Image& m = gorvelle();
  auto holds = [&](const std::string& text) {
    std::string needle = text + '\0';
    return std::search(m.code.begin(), m.code.end(), needle.begin(), needle.end()) != m.code.end();
  };
  for (const char* f : gorvelle::kGameFiles) EXPECT_TRUE(holds(f)) << f;
  EXPECT_TRUE(holds("arial"));
  EXPECT_TRUE(holds("Press 'Space' to continue"));
}

}  // namespace
