// Gorvelle played through kxrun in virtual time with scripted keys: its globals, object counts
// and object fields watched frame by frame, and chosen frames saved as pictures and compared with
// the game's own bitmaps at the places the rules put them. Each scripted play is one fixture;
// the runs repeat exactly, so the frames named here are the frames every run shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/images/image_decoder.h"
#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;
using kx::platform::Surface;

// One watch line: "frame N name=value ..."; a field watch (TYPE.N) has one value per live object.
struct Frame {
  std::map<std::string, std::vector<int>> values;
  int operator[](const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end() || it->second.size() != 1) {
      ADD_FAILURE() << "no single value " << name;
      return -1;
    }
    return it->second[0];
  }
  const std::vector<int>& all(const std::string& name) const { return values.at(name); }
};

// A run: frames[n] is frame n (frames[0] unused), shots the saved pictures by frame number.
struct Played {
  std::vector<Frame> frames;
  std::string text;  // the watch lines as printed
  std::map<int, std::unique_ptr<Surface>> shots;
  const Frame& operator[](size_t n) const { return frames.at(n); }
  int size() const { return static_cast<int>(frames.size()) - 1; }
  // The first frame at or after `from` for which `when` holds, or -1.
  int find(int from, const std::function<bool(const Frame&)>& when) const {
    for (int n = std::max(from, 1); n <= size(); ++n)
      if (when(frames[n])) return n;
    return -1;
  }
};

const char* const kWatch =
    "score,level,player_x,player_y,player_f,animcounter,lives,gravestone,deathcounter,"
    "screencounter,protect,bootson,bootcounter,chance,complete,"
    "#coatstands,#brollys,#boot,#bonus,#coat,#homer,"
    "coat.0,coat.1,coatstands.0,coatstands.1,coatstands.2,coatstands.3,homer.0,homer.1,homer.4,"
    "$strings,$objects";

// Plays a fixture for `frames` frames in virtual time, saving the frames listed in `shots`.
Played play(const std::string& script, int frames, const std::vector<int>& shots = {}) {
  // One folder per process: tests that play the same script may run side by side.
  const fs::path dir =
      fs::path(KX_TEST_BUILD_DIR) / ("play_" + script + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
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
  if (!shots.empty()) {
    std::string list;
    for (int n : shots) list += (list.empty() ? "" : ",") + std::to_string(n);
    argv.insert(argv.end(), {"--screenshot", list, "--shots", dir.string()});
  }
  argv.push_back(kxtest::modulePath("gorvelle"));
  auto r = kxtest::runProcess(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  Played run;
  run.text = r.out;
  run.frames.emplace_back();
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    int n = 0;
    words >> word >> n;
    EXPECT_EQ(n, run.size() + 1) << line;
    Frame f;
    while (words >> word) {
      size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      std::vector<int>& v = f.values[word.substr(0, eq)];
      std::istringstream items(word.substr(eq + 1));
      std::string item;
      while (std::getline(items, item, ',')) v.push_back(std::stoi(item));
    }
    run.frames.push_back(std::move(f));
  }
  EXPECT_EQ(run.size(), frames);
  for (int n : shots) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", n);
    run.shots[n] = kx::platform::decodeImageFile((dir / name).string());
    EXPECT_NE(run.shots[n], nullptr) << name;
  }
  fs::remove_all(dir);
  return run;
}

// Runs are shared by the tests that look at different sides of the same play.
const Played& played(const std::string& script, int frames, const std::vector<int>& shots = {}) {
  static std::map<std::string, Played> runs;
  auto it = runs.find(script);
  if (it == runs.end()) it = runs.emplace(script, play(script, frames, shots)).first;
  return it->second;
}

uint32_t rgb(const Surface& s, int x, int y) {
  return s.get(x, y) & 0xFFFFFF;
}

std::unique_ptr<Surface> asset(const std::string& name) {
  auto s = kx::platform::decodeImageFile(std::string(KX_BIN_DIR) + "/images/" + name);
  EXPECT_NE(s, nullptr) << name;
  return s;
}

// The share of a sprite cell's drawn (non-black) pixels that the picture shows unchanged at
// (x, y), counting only those inside the canvas and outside `skip` (x0, y0, x1, y1).
double shown(const Surface& shot, const Surface& sheet, int cellW, int cellH, int frame, int x,
             int y, std::array<int, 4> skip = {0, 0, 0, 0}) {
  const int perRow = sheet.width() / cellW;
  const int cx = frame % perRow * cellW, cy = frame / perRow * cellH;
  int drawn = 0, same = 0;
  for (int j = 0; j < cellH; ++j)
    for (int i = 0; i < cellW; ++i) {
      const uint32_t c = rgb(sheet, cx + i, cy + j);
      const int sx = x + i, sy = y + j;
      if (c == 0 || sx < 0 || sy < 0 || sx >= shot.width() || sy >= shot.height()) continue;
      if (sx >= skip[0] && sx < skip[2] && sy >= skip[1] && sy < skip[3]) continue;
      ++drawn;
      same += rgb(shot, sx, sy) == c;
    }
  return drawn ? static_cast<double>(same) / drawn : 0;
}

// The bounding box (x0, y0, x1, y1 inclusive) of the pixels of one colour, or all -1.
std::array<int, 4> boxOf(const Surface& shot, uint32_t colour) {
  std::array<int, 4> b = {-1, -1, -1, -1};
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      if (rgb(shot, x, y) != colour) continue;
      if (b[0] < 0) b = {x, y, x, y};
      b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
      b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
    }
  return b;
}

// Ticks run between two frames, told by the animation counter (1..5, one step a tick).
int ticksBetween(const Frame& a, const Frame& b) {
  return ((b["animcounter"] - a["animcounter"]) % 5 + 5) % 5;
}

constexpr uint32_t kStatusRed = 0xFF4040;
constexpr uint32_t kScreenYellow = 0xFFFF00;
constexpr uint32_t kGameOverGrey = 0x808080;

// ---- The figure: arrow keys, the room's bounds, the animation ----

const Played& keysRun() {
  return played("keys_and_bounds.txt", 681);
}

TEST(GorvellePlay, ArrowKeysMoveFourPixelsATickInsideTheRoom) {
  const Played& run = keysRun();
  ASSERT_EQ(run.size(), 681);
  int minX = 1000, maxX = 0, minY = 1000, maxY = 0;
  for (int n = 32; n <= run.size(); ++n) {
    const Frame &a = run[n - 1], &b = run[n];
    ASSERT_EQ(b["lives"], 0) << "frame " << n;
    ASSERT_EQ(b["level"], 1) << "frame " << n;
    const int ticks = ticksBetween(a, b);
    EXPECT_EQ(ticks, 1) << "one tick a frame at 30 frames a second, frame " << n;
    const int dx = b["player_x"] - a["player_x"], dy = b["player_y"] - a["player_y"];
    // A step is 4 pixels a tick, or what is left to a wall.
    const bool xAtWall = b["player_x"] == 18 || b["player_x"] == 552;
    const bool yAtWall = b["player_y"] == 33 || b["player_y"] == 392;
    EXPECT_TRUE(dx == 0 || std::abs(dx) == 4 * ticks || (xAtWall && std::abs(dx) < 4 * ticks))
        << "frame " << n << " dx " << dx;
    EXPECT_TRUE(dy == 0 || std::abs(dy) == 4 * ticks || (yAtWall && std::abs(dy) < 4 * ticks))
        << "frame " << n << " dy " << dy;
    minX = std::min(minX, b["player_x"]), maxX = std::max(maxX, b["player_x"]);
    minY = std::min(minY, b["player_y"]), maxY = std::max(maxY, b["player_y"]);
  }
  // The walk pushes against all four walls, each for many ticks, and stops at each bound.
  EXPECT_EQ(minX, 18);
  EXPECT_EQ(maxX, 552);
  EXPECT_EQ(minY, 33);
  EXPECT_EQ(maxY, 392);
  // The first tick takes the figure from the door (16) to the room's left bound.
  EXPECT_EQ(run[30]["player_x"], 16);
  EXPECT_EQ(run[31]["player_x"], 18);
}

// The longest stretch of frames, among frames from..upTo, in which `name` stays at one value
// strictly between the bounds while it moved just before and just after.
struct Plateau {
  int from = -1, to = -1, value = 0, before = 0, after = 0;
};
Plateau plateau(const Played& run, const std::string& name, int lo, int hi, int from, int upTo) {
  Plateau best;
  for (int n = from; n <= upTo; ++n) {
    int m = n;
    while (m + 1 <= upTo && run[m + 1][name] == run[n][name]) ++m;
    const int v = run[n][name];
    if (m - n > best.to - best.from && v > lo && v < hi && m + 1 <= upTo) {
      best = {n, m, v, v - run[n - 1][name], run[m + 1][name] - v};
    }
    n = m;
  }
  return best;
}

TEST(GorvellePlay, OppositeArrowKeysCancel) {
  const Played& run = keysRun();
  // Right, then Right and Left: x stands still away from the walls; then Left alone.
  Plateau x = plateau(run, "player_x", 18, 552, 33, 110);
  EXPECT_GE(x.to - x.from, 10) << "Right and Left held together for half a second";
  EXPECT_EQ(x.before, 4) << "Right alone before";
  EXPECT_EQ(x.after, -4) << "Left alone after";
  // Up, then Up and Down: y stands still; then Down alone.
  const int up = run.find(33, [](const Frame& f) { return f["player_y"] != 220; });
  Plateau y = plateau(run, "player_y", 33, 392, up, 200);
  EXPECT_GE(y.to - y.from, 10) << "Up and Down held together for half a second";
  EXPECT_EQ(y.before, -4) << "Up alone before";
  EXPECT_EQ(y.after, 4) << "Down alone after";
  // The other axis does not move meanwhile, and the animation goes on.
  for (int n = x.from; n <= x.to; ++n) EXPECT_EQ(run[n]["player_y"], 220);
  EXPECT_NE(run[x.from]["animcounter"], run[x.from + 1]["animcounter"]);
}

TEST(GorvellePlay, TheFigureChangesFrameEveryFiveTicks) {
  const Played& run = keysRun();
  int turns = 0;
  for (int n = 32; n <= run.size(); ++n) {
    const Frame &a = run[n - 1], &b = run[n];
    ASSERT_EQ(ticksBetween(a, b), 1);
    EXPECT_GE(b["animcounter"], 1);
    EXPECT_LE(b["animcounter"], 5);
    // The tick that finds the counter at 5 turns the frame and starts the count again.
    if (a["animcounter"] == 5) {
      EXPECT_EQ(b["animcounter"], 1) << "frame " << n;
      EXPECT_EQ(b["player_f"], 1 - a["player_f"]) << "frame " << n;
      ++turns;
    } else {
      EXPECT_EQ(b["animcounter"], a["animcounter"] + 1) << "frame " << n;
      EXPECT_EQ(b["player_f"], a["player_f"]) << "frame " << n;
    }
  }
  EXPECT_EQ(turns, (run.size() - 31) / 5);
}

// ---- Coat stands ----

TEST(GorvellePlay, CoatStandsTurnBackAtTheRoomsEdges) {
  const Played& run = keysRun();
  int turns[4] = {0, 0, 0, 0};  // x past 575, x below 33, y past 394, y below 33
  for (int n = 32; n <= run.size(); ++n) {
    const Frame &a = run[n - 1], &b = run[n];
    ASSERT_EQ(b.all("coatstands.0").size(), 1u);
    const int x = b.all("coatstands.0")[0], y = b.all("coatstands.1")[0];
    const int xdir = b.all("coatstands.2")[0], ydir = b.all("coatstands.3")[0];
    const int oldXdir = a.all("coatstands.2")[0], oldYdir = a.all("coatstands.3")[0];
    // Past an edge after its move, the stand heads back (and bumps); nowhere else does it turn.
    if (x > 575) {
      EXPECT_EQ(xdir, 1) << "frame " << n;
    }
    if (x < 33) {
      EXPECT_EQ(xdir, 0) << "frame " << n;
    }
    if (y > 394) {
      EXPECT_EQ(ydir, 1) << "frame " << n;
    }
    if (y < 33) {
      EXPECT_EQ(ydir, 0) << "frame " << n;
    }
    if (xdir != oldXdir) {
      EXPECT_TRUE(x > 575 || x < 33) << "frame " << n;
    }
    if (ydir != oldYdir) {
      EXPECT_TRUE(y > 394 || y < 33) << "frame " << n;
    }
    turns[0] += xdir == 1 && oldXdir == 0;
    turns[1] += xdir == 0 && oldXdir == 1;
    turns[2] += ydir == 1 && oldYdir == 0;
    turns[3] += ydir == 0 && oldYdir == 1;
    // Moving: the x step is its speed (1..3) plus a jitter of -2..2 in its direction.
    const int dx = x - a.all("coatstands.0")[0];
    EXPECT_LE(std::abs(dx), 5) << "frame " << n;
  }
  for (int k = 0; k < 4; ++k) EXPECT_GE(turns[k], 1) << "edge " << k;
}

// ---- Death, the game-over screen and the restart ----

const Played& deathRun() {
  return played("killed_by_a_coat_stand.txt", 600, {300, 360, 450});
}

TEST(GorvellePlay, AnUnprotectedTouchKillsAndTheGameOverScreenFollows100TicksLater) {
  const Played& run = deathRun();
  ASSERT_EQ(run.size(), 600);
  const int hit = run.find(31, [](const Frame& f) { return f["lives"] == 1; });
  ASSERT_GT(hit, 31);
  const Frame& alive = run[hit - 1];
  EXPECT_EQ(alive["score"], 200) << "the bonus item was taken on the way";
  EXPECT_EQ(alive["protect"], 0);
  EXPECT_EQ(run[hit]["gravestone"], 1);
  EXPECT_EQ(run[hit]["score"], 200);
  // Dead: Left is still held, but the grave stays where the figure was hit, and the ticks dead
  // are counted; the 100th opens the game-over screen, whose frames count on.
  const int gameOver = run.find(hit, [](const Frame& f) { return f["screencounter"] == 1; });
  ASSERT_GT(gameOver, hit);
  for (int n = hit; n < gameOver; ++n) {
    EXPECT_EQ(run[n]["player_x"], run[hit]["player_x"]) << "frame " << n;
    EXPECT_EQ(run[n]["deathcounter"], n - hit) << "frame " << n;
    EXPECT_EQ(run[n]["screencounter"], 0);
  }
  EXPECT_EQ(gameOver - hit, 100) << "one tick a frame while playing";
  EXPECT_EQ(run[gameOver]["deathcounter"], 100);
  for (int n = gameOver; n < gameOver + 100; ++n) {
    EXPECT_EQ(run[n]["screencounter"], n - gameOver + 1) << "frame " << n;
    EXPECT_EQ(run[n]["score"], 200);
  }

  // The pictures: the figure in play, its grave once hit, the game-over screen.
  ASSERT_LT(hit, 360);
  ASSERT_GT(gameOver, 360);
  ASSERT_LT(gameOver, 450);
  const Surface& playing = *run.shots.at(300);
  const Surface& dead = *run.shots.at(360);
  const Surface& over = *run.shots.at(450);
  auto player = asset("player.bmp"), grave = asset("grave.bmp"), picture = asset("gameover2.bmp");
  const int px = run[hit]["player_x"], py = run[hit]["player_y"];
  EXPECT_GT(shown(playing, *player, 64, 55, run[300]["player_f"], run[300]["player_x"],
                  run[300]["player_y"]),
            0.8);
  EXPECT_GT(shown(dead, *grave, 64, 55, 0, px, py), 0.8);
  EXPECT_LT(shown(dead, *player, 64, 55, run[360]["player_f"], px, py), 0.5);
  // Game over: the picture at (193, 176) on black, and the final score in grey at (240, 128).
  EXPECT_EQ(shown(over, *picture, 254, 128, 0, 193, 176), 1.0);
  const std::array<int, 4> text = boxOf(over, kGameOverGrey);
  EXPECT_GE(text[0], 240);
  EXPECT_LT(text[0], 250);
  EXPECT_GE(text[1], 128);
  EXPECT_LE(text[3], 128 + 30);
  EXPECT_GT(text[2] - text[0], 120) << "\"final score: 200\" is a long line";
  EXPECT_EQ(rgb(over, 20, 20), 0u) << "no room behind the game-over screen";
}

TEST(GorvellePlay, SpaceOnTheGameOverScreenRestartsAtLevelOneWithAnUmbrella) {
  const Played& run = deathRun();
  const int gameOver = run.find(31, [](const Frame& f) { return f["screencounter"] == 1; });
  const int restart = run.find(gameOver, [](const Frame& f) { return f["screencounter"] == 0; });
  ASSERT_GT(gameOver, 0);
  ASSERT_GT(restart, gameOver);
  const Frame& before = run[restart - 1];
  const Frame& f = run[restart];
  EXPECT_EQ(before["#bonus"], 0) << "the bonus item was eaten";
  EXPECT_EQ(f["score"], 0);
  EXPECT_EQ(f["level"], 1);
  EXPECT_EQ(f["lives"], 0);
  EXPECT_EQ(f["gravestone"], 0);
  EXPECT_EQ(f["deathcounter"], 0);
  EXPECT_EQ(f["protect"], 0);
  // Level 1 after a restart: one coat stand, the coat and an umbrella; no boots, no bonus.
  EXPECT_EQ(f["#coatstands"], 1);
  EXPECT_EQ(f["#coat"], 1);
  EXPECT_EQ(f["#brollys"], 1);
  EXPECT_EQ(f["#boot"], 0);
  EXPECT_EQ(f["#bonus"], 0);
  EXPECT_EQ(f["$objects"], 3);
  // The figure is back at the door (and one tick on, at the room's bound), alive and walking.
  EXPECT_EQ(f["player_x"], 18);
  EXPECT_EQ(f["player_y"], 220);
  for (int n = restart; n <= run.size(); ++n) EXPECT_EQ(run[n]["lives"], 0) << "frame " << n;
}

// ---- Boots ----

const Played& bootsRun() {
  return played("boots_and_eating.txt", 440, {300, 390, 430});
}

TEST(GorvellePlay, BootsGiveFiftyAndTwoHundredTicksOfProtectionAndMakeStandsEdible) {
  const Played& run = bootsRun();
  ASSERT_EQ(run.size(), 440);
  const int level2 = run.find(31, [](const Frame& f) { return f["level"] == 2; });
  ASSERT_GT(level2, 0);
  EXPECT_GT(run[level2]["chance"], 10) << "this level has boots";
  EXPECT_EQ(run[level2]["#boot"], 1);
  EXPECT_EQ(run[level2]["#coatstands"], 2);
  const int got = run.find(level2, [](const Frame& f) { return f["#boot"] == 0; });
  ASSERT_GT(got, level2);
  EXPECT_EQ(run[got]["score"], run[got - 1]["score"] + 50);
  EXPECT_EQ(run[got]["bootson"], 1);
  EXPECT_EQ(run[got]["protect"], 1);
  // The power lasts 200 ticks: the counter runs 1..200 a tick at a time, the 201st ends it
  // together with the protection.
  int ended = -1;
  for (int n = got + 1; n <= run.size() && ended < 0; ++n) {
    if (run[n]["bootson"] == 0) {
      ended = n;
      break;
    }
    EXPECT_EQ(run[n]["bootcounter"], run[n - 1]["bootcounter"] + ticksBetween(run[n - 1], run[n]));
    EXPECT_EQ(run[n]["protect"], 1);
  }
  ASSERT_GT(ended, 0);
  EXPECT_EQ(run[ended - 1]["bootcounter"], 200);
  EXPECT_EQ(run[ended]["bootcounter"], 0);
  EXPECT_EQ(run[ended]["protect"], 0);
  // Eating: walking into a stand with the boots on takes it away for 100, the figure unharmed.
  const int ate = run.find(got, [](const Frame& f) { return f["#coatstands"] == 1; });
  ASSERT_GT(ate, got);
  ASSERT_LT(ate, ended);
  EXPECT_EQ(run[ate]["score"], run[ate - 1]["score"] + 100);
  EXPECT_EQ(run[ate]["lives"], 0);
  for (int n = got; n <= run.size(); ++n) EXPECT_EQ(run[n]["lives"], 0) << "frame " << n;
}

TEST(GorvellePlay, EdibleStandsAndTheTitleStripShowTheBootsPower) {
  const Played& run = bootsRun();
  auto stand = asset("coatstand.bmp"), title = asset("title.bmp");
  // Frames 300 (counter under 160), 390 (above 160: about to turn back) and 430 (power off).
  ASSERT_EQ(run[300]["bootson"], 1);
  ASSERT_LE(run[300]["bootcounter"], 160);
  ASSERT_EQ(run[390]["bootson"], 1);
  ASSERT_GT(run[390]["bootcounter"], 160);
  ASSERT_EQ(run[430]["bootson"], 0);
  const std::array<int, 4> bar = {100, 2, 540, 29};
  struct Case {
    int frame, standFrame, titleFrame;
  };
  for (Case c : {Case{300, 1, 1}, Case{390, 2, 2}, Case{430, 0, 0}}) {
    const Surface& shot = *run.shots.at(c.frame);
    const Frame& f = run[c.frame];
    ASSERT_FALSE(f.all("coatstands.0").empty());
    int checked = 0;
    for (size_t i = 0; i < f.all("coatstands.0").size(); ++i) {
      const int x = f.all("coatstands.0")[i], y = f.all("coatstands.1")[i];
      // The coat (40 x 40) is drawn after the stands and may hide one.
      const int cx = f.all("coat.0")[0], cy = f.all("coat.1")[0];
      if (x < cx + 40 && cx < x + 28 && y < cy + 40 && cy < y + 53) continue;
      ++checked;
      EXPECT_GT(shown(shot, *stand, 28, 53, c.standFrame, x, y, bar), 0.95)
          << "frame " << c.frame << " stand " << i;
      for (int other = 0; other < 3; ++other) {
        if (other != c.standFrame) {
          EXPECT_LT(shown(shot, *stand, 28, 53, other, x, y, bar), 0.9)
              << "frame " << c.frame << " stand " << i << " frame " << other;
        }
      }
    }
    EXPECT_GE(checked, 1) << "frame " << c.frame;
    EXPECT_EQ(shown(shot, *title, 94, 11, c.titleFrame, 276, 10), 1.0) << "frame " << c.frame;
  }
}

// ---- The coat, the level-complete screen and the status bar ----

const Played& coatRun() {
  return played("walk_to_coat.txt", 400, {100, 140, 250, 390});
}

TEST(GorvellePlay, WalkingThroughTheUmbrellaToTheCoatCompletesLevelOne) {
  const Played& run = coatRun();
  ASSERT_EQ(run.size(), 400);
  EXPECT_EQ(play("walk_to_coat.txt", 400).text, run.text) << "a virtual-time run repeats exactly";
  // Level 1 as every run starts it: one coat stand, the umbrella (the first draw), the coat and
  // a bonus item, no boots (the second draw).
  EXPECT_EQ(run[40]["#coatstands"], 1);
  EXPECT_EQ(run[40]["#brollys"], 1);
  EXPECT_EQ(run[40]["#coat"], 1);
  EXPECT_EQ(run[40]["#bonus"], 1);
  EXPECT_EQ(run[40]["#boot"], 0);
  const int umbrella = run.find(31, [](const Frame& f) { return f["#brollys"] == 0; });
  ASSERT_GT(umbrella, 31);
  EXPECT_EQ(run[umbrella]["score"], 25);
  EXPECT_EQ(run[umbrella]["protect"], 1);
  // The coat: 50 for the frame it is touched; the next tick raises the level and builds it.
  const int touched = run.find(umbrella, [](const Frame& f) { return f["complete"] == 1; });
  ASSERT_GT(touched, umbrella);
  EXPECT_EQ(run[touched]["score"], 75);
  EXPECT_EQ(run[touched]["level"], 1);
  const int next = touched + 1;
  EXPECT_EQ(run[next]["level"], 2);
  EXPECT_EQ(run[next]["complete"], 0);
  EXPECT_EQ(run[next]["score"], 75);
  EXPECT_EQ(run[next]["#coatstands"], 2);
  EXPECT_EQ(run[next]["player_x"], 16);
  EXPECT_EQ(run[next]["protect"], 0);
  EXPECT_EQ(run[next]["lives"], 0);
  // The level-complete screen (frame 250 lies in it): yellow text only, three lines centred on
  // x = 320 at y 180, 240 and 300, and no room.
  ASSERT_LT(next, 250);
  ASSERT_EQ(run[250]["player_x"], 16) << "still on the screen";
  const Surface& screen = *run.shots.at(250);
  for (int y0 : {180, 240, 300}) {
    int left = 640, right = -1;
    for (int y = y0; y < y0 + 30; ++y)
      for (int x = 0; x < 640; ++x)
        if (rgb(screen, x, y) == kScreenYellow)
          left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, 0) << "a line at y " << y0;
    EXPECT_LE(std::abs(left + right - 640), 4) << "centred, line at y " << y0;
    EXPECT_GT(right - left, 150) << "line at y " << y0;
  }
  const std::array<int, 4> all = boxOf(screen, kScreenYellow);
  EXPECT_GE(all[1], 180);
  EXPECT_LT(all[3], 330);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 7)
      EXPECT_TRUE(rgb(screen, x, y) == 0 || rgb(screen, x, y) == kScreenYellow ||
                  (y >= 180 && y < 330))
          << x << "," << y;
  // Play goes on at level 2 once Space is held.
  EXPECT_GT(run[390]["player_x"], 16);
  EXPECT_EQ(run[390]["level"], 2);
}

// The status bar's score line (x 120..439) and level line (x 440..540), rows 2..28.
bool sameRegion(const Surface& a, const Surface& b, int x0, int x1) {
  for (int y = 2; y < 29; ++y)
    for (int x = x0; x < x1; ++x)
      if (rgb(a, x, y) != rgb(b, x, y)) return false;
  return true;
}

TEST(GorvellePlay, TheStatusBarShowsScoreAndLevel) {
  const Played& run = coatRun();
  const Surface& noScore = *run.shots.at(100);
  const Surface& umbrella = *run.shots.at(140);
  const Surface& level2 = *run.shots.at(390);
  ASSERT_EQ(run[100]["score"], 0);
  ASSERT_EQ(run[140]["score"], 25);
  ASSERT_EQ(run[140]["level"], 1);
  ASSERT_EQ(run[390]["score"], 75);
  ASSERT_EQ(run[390]["level"], 2);
  ASSERT_GT(run[390]["player_x"], 16) << "playing";
  // Red text on the black bar: "Score: ..." from x 120 and "Level: ..." from x 440.
  for (const Surface* s : {&noScore, &umbrella, &level2}) {
    const std::array<int, 4> red = boxOf(*s, kStatusRed);
    EXPECT_GE(red[0], 120);
    EXPECT_LT(red[0], 130);
    EXPECT_GE(red[1], 4);
    EXPECT_LT(red[3], 30);
    EXPECT_GT(red[2], 440);
    EXPECT_LT(red[2], 560);
    EXPECT_EQ(rgb(*s, 105, 5), 0u) << "the black bar";
  }
  // The texts made for the bar and the level-complete screen each frame are let go once drawn.
  for (int n = 1; n <= run.size(); ++n) EXPECT_EQ(run[n]["$strings"], 0) << "frame " << n;
  // Only the score's part changes with the score, only the level's with the level.
  EXPECT_FALSE(sameRegion(noScore, umbrella, 120, 276));
  EXPECT_TRUE(sameRegion(noScore, umbrella, 440, 540));
  EXPECT_FALSE(sameRegion(umbrella, level2, 440, 540));
}

// ---- Later levels ----

// Found by fixtures/find_levels.py: the game played through to level 15, then to that level's
// boots and on with them.
constexpr int kLevelsFrames = 3103;

const Played& levelsRun() {
  return played("levels_to_15.txt", kLevelsFrames);
}

TEST(GorvellePlay, EachLevelBringsItsCoatStandsUpToEightAndAChaserFromLevelFifteen) {
  const Played& run = levelsRun();
  ASSERT_EQ(run.size(), kLevelsFrames);
  int reached = 1;
  for (int n = 32; n <= run.size(); ++n) {
    const Frame &a = run[n - 1], &f = run[n];
    ASSERT_EQ(f["lives"], 0) << "frame " << n;
    EXPECT_GE(f["score"], a["score"]) << "frame " << n;
    if (f["level"] == a["level"]) continue;
    // A new level, as its level-complete screen shows it.
    ASSERT_EQ(f["level"], a["level"] + 1) << "frame " << n;
    reached = f["level"];
    EXPECT_EQ(f["#coatstands"], std::min(reached, 8)) << "level " << reached;
    EXPECT_EQ(f["#homer"], reached >= 15 ? 1 : 0) << "level " << reached;
    EXPECT_EQ(f["#coat"], 1) << "level " << reached;
    const int c = f["chance"];
    EXPECT_EQ(f["#brollys"], c < 5 ? 1 : 0) << "level " << reached;
    EXPECT_EQ(f["#boot"], c > 10 ? 1 : 0) << "level " << reached;
    EXPECT_EQ(f["#bonus"], c > 12 ? 1 : 0) << "level " << reached;
    EXPECT_EQ(f["player_x"], 16);
    EXPECT_EQ(f["player_y"], 220);
  }
  EXPECT_EQ(reached, 15);
}

TEST(GorvellePlay, TheChaserHomesInAndFleesWhileTheBootsAreOn) {
  const Played& run = levelsRun();
  const int level15 = run.find(32, [](const Frame& f) { return f["level"] == 15; });
  ASSERT_GT(level15, 0);
  int homing = 0, fleeing = 0;
  for (int n = level15 + 1; n <= run.size(); ++n) {
    const Frame &a = run[n - 1], &f = run[n];
    ASSERT_EQ(f.all("homer.0").size(), 1u) << "frame " << n;
    const int x = a.all("homer.0")[0], y = a.all("homer.1")[0];
    const int speed = a.all("homer.4")[0];
    const int px = f["player_x"], py = f["player_y"];
    if (px == 16) continue;  // still on the level-complete screen
    // Towards the player on each axis (away with the boots on), by its speed, inside the room.
    const int away = f["bootson"] == 1 ? -1 : 1;
    auto step = [&](int from, int to, int lo, int hi) {
      int v = from + (to > from ? away * speed : to < from ? -away * speed : 0);
      return std::clamp(v, lo, hi);
    };
    int ex = step(x, px, 33, 564);
    int ey = step(y, py, 33, 397);
    EXPECT_EQ(f.all("homer.0")[0], ex) << "frame " << n;
    EXPECT_EQ(f.all("homer.1")[0], ey) << "frame " << n;
    EXPECT_EQ(f.all("homer.4")[0], f["bootson"] == 1 ? 3 : 1) << "frame " << n;
    if (f["bootson"] == 1 && (ex != x || ey != y)) ++fleeing;
    if (f["bootson"] == 0 && (ex != x || ey != y)) ++homing;
  }
  EXPECT_GT(homing, 20);
  EXPECT_GT(fleeing, 20);
  // With the boots on, the distance grows.
  const Frame& last = run[run.size()];
  EXPECT_EQ(last["bootson"], 1);
}

}  // namespace
