// Gorvelle as shipped, compiled by kxc from the game's own source, against the same game written
// in C with the SDK: both modules play the same scripted input under virtual time, and every
// frame's watched values (every global, every object count, every field of every live object)
// and every 100th frame's picture must be the same. A difference names the first frame and the
// first value or pixel that differ. Each play also checks that it shows what it is there for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/images/image_decoder.h"
#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;
using kx::platform::Surface;

// Every global of the game's state, every object count and every field of the six types, and
// the runtime's live strings and objects. The image and sound handles are left out: a handle is
// an address in the runtime's low arena, which lies differently behind modules of other sizes.
const char* const kWatch =
    "player_x,player_y,player_vel,player_f,animcounter,score,level,complete,lives,gravestone,"
    "deathcounter,protect,bootson,bootcounter,screencounter,chance,"
    "#coatstands,#homer,#brollys,#coat,#boot,#bonus,"
    "coatstands.0,coatstands.1,coatstands.2,coatstands.3,coatstands.4,coatstands.5,coatstands.6,"
    "homer.0,homer.1,homer.2,homer.3,homer.4,homer.5,brollys.0,brollys.1,brollys.2,"
    "coat.0,coat.1,boot.0,boot.1,bonus.0,bonus.1,bonus.2,$strings,$objects";

constexpr int kShotEvery = 100;

// One frame's watch line as name -> values (a field watch has one value per live object).
using Frame = std::map<std::string, std::vector<int>>;

Frame parseFrame(const std::string& line) {
  Frame f;
  std::istringstream words(line);
  std::string word;
  words >> word >> word;  // "frame N"
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::vector<int>& v = f[word.substr(0, eq)];
    std::istringstream items(word.substr(eq + 1));
    std::string item;
    while (std::getline(items, item, ',')) v.push_back(std::stoi(item));
  }
  return f;
}

int one(const Frame& f, const std::string& name) {
  auto it = f.find(name);
  return it == f.end() || it->second.size() != 1 ? -1 : it->second[0];
}

// The first word of two watch lines that differs ("name=value"), or "" when they are the same.
std::pair<std::string, std::string> firstDifference(const std::string& a, const std::string& b) {
  std::istringstream wa(a), wb(b);
  std::string x, y;
  while (true) {
    const bool ha = static_cast<bool>(wa >> x), hb = static_cast<bool>(wb >> y);
    if (!ha && !hb) return {"", ""};
    if (!ha) x = "(nothing)";
    if (!hb) y = "(nothing)";
    if (x != y || !ha || !hb) return {x, y};
  }
}

struct Played {
  std::vector<std::string> lines;  // lines[n - 1] is frame n
  std::string err;
  int status = -1;
  fs::path shots;
};

Played play(const std::string& module, const std::string& script, int frames, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string list;
  for (int n = kShotEvery; n <= frames; n += kShotEvery)
    list += (list.empty() ? "" : ",") + std::to_string(n);
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "-C",
                                   KX_BIN_DIR,  // the game's files are beside the tools
                                   std::string(KX_BIN_DIR) + "/kxrun",
                                   "--virtual-time",
                                   "--input",
                                   std::string(KX_SOURCE_DIR) + "/tests/game/fixtures/" + script,
                                   "--frames",
                                   std::to_string(frames),
                                   "--watch",
                                   kWatch};
  if (!list.empty()) argv.insert(argv.end(), {"--screenshot", list, "--shots", dir.string()});
  argv.push_back(kxtest::modulePath(module));
  kxtest::ProcessResult r = kxtest::runProcess(argv);
  Played run;
  run.status = r.status;
  run.err = r.err;
  run.lines = kxtest::lines(r.out);
  run.shots = dir;
  return run;
}

std::string shotName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", n);
  return name;
}

std::string fileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The game's sprite sheets, for telling a real touch from boxes that merely overlap.
struct Sheet {
  std::unique_ptr<Surface> s;
  int w, h;
  // Whether cell 0 drawn at (x, y) has a pixel that is not the mask colour at screen (sx, sy).
  bool solid(int x, int y, int sx, int sy) const {
    const int i = sx - x, j = sy - y;
    return i >= 0 && j >= 0 && i < w && j < h && (s->get(i, j) & 0xFFFFFF) != 0;
  }
};

Sheet sheet(const std::string& file, int w, int h) {
  Sheet s{kx::platform::decodeImageFile(std::string(KX_BIN_DIR) + "/images/" + file), w, h};
  EXPECT_NE(s.s, nullptr) << file;
  return s;
}

// Whether the player's frame 0 at (px, py) and a coat stand's frame 0 at (x, y) share a pixel.
bool standTouches(int px, int py, int x, int y) {
  static const Sheet player = sheet("player.bmp", 64, 55);
  static const Sheet stand = sheet("coatstand.bmp", 28, 53);
  if (!player.s || !stand.s) return false;
  for (int sy = std::max(py, y); sy < std::min(py + 55, y + 53); ++sy)
    for (int sx = std::max(px, x); sx < std::min(px + 64, x + 28); ++sx)
      if (player.solid(px, py, sx, sy) && stand.solid(x, y, sx, sy)) return true;
  return false;
}

// What a play is there to show, judged on its frames; empty when it shows it, else what is
// missing.
using Shows = std::function<std::string(const std::vector<Frame>&)>;

// The first frame after `from` where `when` holds, or 0.
size_t findFrame(const std::vector<Frame>& f, size_t from,
                 const std::function<bool(const Frame&, const Frame&)>& when) {
  for (size_t n = std::max<size_t>(from, 2); n < f.size(); ++n)
    if (when(f[n - 1], f[n])) return n;
  return 0;
}

bool sameLevel(const Frame& a, const Frame& b) {
  return one(a, "level") == one(b, "level") && one(a, "screencounter") == 0 &&
         one(b, "screencounter") == 0;
}

std::string showsTitleAndStart(const std::vector<Frame>& f) {
  // The title screen comes before any object is made; Space makes level 1 and play begins.
  if (f.size() < 500 || one(f[100], "#coat") != 0) return "frame 100 is not the title screen";
  const size_t start = findFrame(f, 100, [](const Frame&, const Frame& b) {
    return one(b, "#coat") == 1 && one(b, "#coatstands") == 1;
  });
  if (start == 0) return "level 1 never starts";
  if (!findFrame(f, start, [](const Frame& a, const Frame& b) {
        return one(b, "player_x") != one(a, "player_x");
      }))
    return "the player never moves";
  return "";
}

std::string showsLevelTwo(const std::vector<Frame>& f) {
  const size_t next = findFrame(f, 1, [](const Frame& a, const Frame& b) {
    return one(a, "level") == 1 && one(a, "complete") == 1 && one(b, "level") == 2;
  });
  if (next == 0) return "level 1 is never completed";
  if (!findFrame(f, next, [](const Frame& a, const Frame& b) {
        return one(b, "level") == 2 && one(b, "player_x") != one(a, "player_x");
      }))
    return "level 2 is never played";
  return "";
}

std::string showsDeathAndRestart(const std::vector<Frame>& f) {
  const size_t hit = findFrame(f, 1, [](const Frame& a, const Frame& b) {
    return one(a, "lives") == 0 && one(b, "lives") == 1 && one(b, "gravestone") == 1;
  });
  if (hit == 0) return "the player is never killed";
  const size_t over =
      findFrame(f, hit, [](const Frame&, const Frame& b) { return one(b, "screencounter") > 0; });
  if (over == 0) return "no game-over screen";
  if (!findFrame(f, over, [](const Frame& a, const Frame& b) {
        return one(a, "screencounter") > 0 && one(b, "screencounter") == 0 &&
               one(b, "score") == 0 && one(b, "level") == 1 && one(b, "lives") == 0;
      }))
    return "no restart after the game-over screen";
  return "";
}

std::string showsBonus(const std::vector<Frame>& f) {
  if (!findFrame(f, 1, [](const Frame& a, const Frame& b) {
        return sameLevel(a, b) && one(b, "#bonus") < one(a, "#bonus") &&
               one(b, "score") >= one(a, "score") + 100;
      }))
    return "no bonus item is taken";
  return "";
}

std::string showsUmbrellaAndSurvivedTouch(const std::vector<Frame>& f) {
  const size_t taken = findFrame(f, 1, [](const Frame& a, const Frame& b) {
    return sameLevel(a, b) && one(b, "#brollys") < one(a, "#brollys") && one(b, "protect") == 1;
  });
  if (taken == 0) return "no umbrella is taken";
  // The figure and a stand touching while protected by the umbrella alone, and still alive.
  const size_t touched = findFrame(f, taken, [](const Frame&, const Frame& b) {
    if (one(b, "protect") != 1 || one(b, "bootson") != 0 || one(b, "lives") != 0) return false;
    const std::vector<int>&xs = b.at("coatstands.0"), &ys = b.at("coatstands.1");
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
      if (standTouches(one(b, "player_x"), one(b, "player_y"), xs[i], ys[i])) return true;
    return false;
  });
  if (touched == 0 || touched + 1 >= f.size()) return "no coat stand touches the protected figure";
  if (one(f[touched + 1], "lives") != 0) return "the protected touch kills";
  return "";
}

std::string showsBootsAndEating(const std::vector<Frame>& f) {
  const size_t got = findFrame(f, 1, [](const Frame& a, const Frame& b) {
    return sameLevel(a, b) && one(b, "#boot") < one(a, "#boot") && one(b, "bootson") == 1;
  });
  if (got == 0) return "no boots are taken";
  if (!findFrame(f, got, [](const Frame& a, const Frame& b) {
        return sameLevel(a, b) && one(b, "bootson") == 1 &&
               one(b, "#coatstands") < one(a, "#coatstands");
      }))
    return "no coat stand is eaten";
  return "";
}

std::string showsChaserFleeing(const std::vector<Frame>& f) {
  if (!findFrame(f, 1, [](const Frame& a, const Frame& b) {
        return one(b, "#homer") == 1 && one(a, "#homer") == 1 && one(b, "bootson") == 1 &&
               b.at("homer.0") != a.at("homer.0");
      }))
    return "no chaser moves while the boots are on";
  return "";
}

std::string showsEverything(const std::vector<Frame>& f) {
  for (const Shows& s : {Shows(showsLevelTwo), Shows(showsDeathAndRestart), Shows(showsBonus),
                         Shows(showsBootsAndEating)}) {
    std::string missing = s(f);
    if (!missing.empty()) return missing;
  }
  return "";
}

struct Case {
  const char* name;
  const char* script;
  int frames;
  Shows shows;
};

const Case kCases[] = {
    {"TitleAndStart", "title_and_start.txt", 600, showsTitleAndStart},
    {"LevelOneCompleted", "walk_to_coat.txt", 400, showsLevelTwo},
    {"DeathGraveGameOverRestart", "killed_by_a_coat_stand.txt", 600, showsDeathAndRestart},
    {"BonusTaken", "killed_by_a_coat_stand.txt", 300, showsBonus},
    {"UmbrellaAndATouchSurvived", "boots_and_eating.txt", 200, showsUmbrellaAndSurvivedTouch},
    {"BootsAndAStandEaten", "boots_and_eating.txt", 440, showsBootsAndEating},
    {"ToLevelFifteenAndTheChaserFleeing", "levels_to_15.txt", 3103, showsChaserFleeing},
    // About half an hour: play runs 30 frames a second, the screens between it 60.
    {"HalfAnHourOfRandomWalk", "random_walk.txt", 54000, showsEverything},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.script << ", " << c.frames << " frames";
}

class SameRun : public testing::TestWithParam<Case> {};

TEST_P(SameRun, FrameByFrame) {
  const Case& c = GetParam();
  const fs::path dir = fs::path(KX_TEST_BUILD_DIR) /
                       ("same_" + std::string(c.name) + "_" + std::to_string(getpid()));
  // The two runs are independent processes: side by side.
  Played language, yardstick;
  std::thread other([&] { yardstick = play("gorvelle_c", c.script, c.frames, dir / "c"); });
  language = play("gorvelle", c.script, c.frames, dir / "kx");
  other.join();
  ASSERT_EQ(yardstick.status, 0) << yardstick.err;
  ASSERT_EQ(language.status, 0) << language.err;
  ASSERT_EQ(yardstick.lines.size(), static_cast<size_t>(c.frames));

  // The watched values, frame by frame: the first difference is the one that tells.
  for (size_t i = 0; i < yardstick.lines.size(); ++i) {
    ASSERT_LT(i, language.lines.size()) << "the language's module stops after frame " << i;
    auto [want, got] = firstDifference(yardstick.lines[i], language.lines[i]);
    ASSERT_EQ(got, want) << "frame " << i + 1 << " differs first at this value (C module: " << want
                         << ", language's module: " << got << ")";
  }
  EXPECT_EQ(language.lines.size(), yardstick.lines.size());

  // The canvas every 100th frame: the same picture makes the same file; when the files differ,
  // the pixels tell where.
  for (int n = kShotEvery; n <= c.frames; n += kShotEvery) {
    if (fileBytes(yardstick.shots / shotName(n)) == fileBytes(language.shots / shotName(n)) &&
        fs::exists(yardstick.shots / shotName(n)))
      continue;
    auto a = kx::platform::decodeImageFile((yardstick.shots / shotName(n)).string());
    auto b = kx::platform::decodeImageFile((language.shots / shotName(n)).string());
    ASSERT_NE(a, nullptr) << shotName(n);
    ASSERT_NE(b, nullptr) << shotName(n);
    ASSERT_EQ(b->width(), a->width()) << "frame " << n;
    ASSERT_EQ(b->height(), a->height()) << "frame " << n;
    for (int y = 0; y < a->height(); ++y)
      for (int x = 0; x < a->width(); ++x)
        ASSERT_EQ(b->get(x, y) & 0xFFFFFF, a->get(x, y) & 0xFFFFFF)
            << "frame " << n << " differs first at pixel (" << x << ", " << y << ")";
  }
  fs::remove_all(dir);

  // The play shows what it is there for (frames[0] unused).
  std::vector<Frame> frames(1);
  for (const std::string& line : yardstick.lines) frames.push_back(parseFrame(line));
  EXPECT_EQ(c.shows(frames), "");
}

INSTANTIATE_TEST_SUITE_P(Gorvelle, SameRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
