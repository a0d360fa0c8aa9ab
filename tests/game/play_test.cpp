// Gorvelle played through kxrun in virtual time with scripted keys, its globals watched frame by
// frame: the same run every time, Space starting the game, the walk inside the room, the
// umbrella's protection and the coat completing level 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_module.h"

namespace {

namespace fs = std::filesystem;

// One watch line: "frame N name=value ...".
using Frame = std::map<std::string, int>;

std::vector<Frame> play(const std::string& script, int frames) {
  fs::path here = fs::current_path();
  fs::current_path(KX_BIN_DIR);  // the game's files are beside the tools
  auto r = kxtest::runProcess({std::string(KX_BIN_DIR) + "/kxrun", "--virtual-time", "--input",
                               std::string(KX_SOURCE_DIR) + "/tests/game/fixtures/" + script,
                               "--frames", std::to_string(frames), "--watch",
                               "score,level,player_x,player_y,protect,lives,#coatstands,#brollys",
                               kxtest::modulePath("gorvelle")});
  fs::current_path(here);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Frame> out;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    Frame f;
    words >> word >> f["frame"];
    while (words >> word) {
      size_t eq = word.find('=');
      if (eq != std::string::npos) f[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
    }
    out.push_back(f);
  }
  return out;
}

TEST(GorvellePlay, WalkingThroughTheUmbrellaToTheCoatCompletesLevelOne) {
  const std::vector<Frame> run = play("walk_to_coat.txt", 400);
  ASSERT_EQ(run.size(), 400u);
  EXPECT_EQ(play("walk_to_coat.txt", 400), run) << "a virtual-time run repeats exactly";

  // Level 1 as every run starts it: one coat stand and the umbrella (the first draw).
  EXPECT_EQ(run[40].at("#coatstands"), 1);
  EXPECT_EQ(run[40].at("#brollys"), 1);
  int umbrella = -1, coat = -1;
  for (size_t i = 1; i < run.size(); ++i) {
    const Frame& f = run[i];
    // The walk stays inside the room.
    EXPECT_GE(f.at("player_x"), 16);
    EXPECT_LE(f.at("player_x"), 552);
    EXPECT_GE(f.at("player_y"), 33);
    EXPECT_LE(f.at("player_y"), 392);
    // Moves of 4 pixels a tick, one or two ticks a frame; the first step from the door to 18.
    int dx = std::abs(f.at("player_x") - run[i - 1].at("player_x"));
    int dy = std::abs(f.at("player_y") - run[i - 1].at("player_y"));
    if (f.at("level") == run[i - 1].at("level")) {
      EXPECT_TRUE(dx % 4 == 0 || dx == 2) << "frame " << i;
      EXPECT_EQ(dy % 4, 0) << "frame " << i;
    }
    if (umbrella < 0 && f.at("#brollys") == 0 && run[i - 1].at("#brollys") == 1)
      umbrella = static_cast<int>(i);
    if (coat < 0 && f.at("level") == 2) coat = static_cast<int>(i);
  }
  // Up and right: the umbrella gives 25 and protection.
  ASSERT_GT(umbrella, 0);
  EXPECT_EQ(run[umbrella].at("score"), 25);
  EXPECT_EQ(run[umbrella].at("protect"), 1);
  // The coat: 50 for the frame it is touched, and level 2 with two coat stands and the player
  // back at the door, unprotected.
  ASSERT_GT(coat, umbrella);
  EXPECT_EQ(run[coat].at("score"), 75);
  EXPECT_EQ(run[coat].at("#coatstands"), 2);
  EXPECT_EQ(run[coat].at("player_x"), 16);
  EXPECT_EQ(run[coat].at("protect"), 0);
  EXPECT_EQ(run[coat].at("lives"), 0);
}

}  // namespace
