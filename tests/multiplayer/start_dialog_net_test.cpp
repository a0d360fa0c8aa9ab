// The set-up dialog over the real session service on loopback: picking TCP/IP lists the games
// hosted there, the list follows games that come and go, a double-click joins and a create
// hosts, and what the dialog leaves open completes a StartNetGame. Every search of the "local
// network" goes to loopback's broadcast address.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <clocale>
#include <thread>

#include "multiplayer/net_game.h"
#include "multiplayer/net_support.h"
#include "multiplayer/start_dialog_service.h"

namespace kx {
namespace {

namespace pd = platform::dialogs;
using namespace kxtest::net;

// Stands in for the message box. It returns at once, so the dialog carries on as if the user had
// dismissed the message, and only the text is kept for comparison.
class RecordingUi final : public DialogUi {
 public:
  std::vector<std::string> shown;
  void showMessage(const pd::MessageSpec& m) override { shown.push_back(m.text); }
};

// Joins a real NetGame, the real service and the dialog, with only the address prompt and the
// message box replaced. The order of the members matters: service is built on game, and dialog on
// service and ui, so each must be declared after what it uses.
struct DialogOverSessions : ::testing::Test {
  NetGame game{loopbackSettings()};
  std::string answer;  // what the address prompt answers
  // False makes the prompt report that the user cancelled it.
  bool answers = true;
  int prompts = 0;
  // The string comes in holding the proposed address and goes out holding the test's answer. The
  // callback reads the fixture's fields when it runs, so a test can change them between two
  // selections.
  NetDialogService service{game, [this](std::string& address) {
                             ++prompts;
                             EXPECT_EQ(address, "") << "the local network is the default";
                             address = answer;
                             return answers;
                           }};
  RecordingUi ui;
  StartDialog dialog{service, ui};
  std::string name = uniqueName("dialog");

  const pd::SetupControls& c() const { return dialog.controls(); }

  // Ticks the refresh until the list holds a line, or about ten seconds pass.
  bool refreshUntil(const std::string& line, bool present = true) {
    // The list is checked before the first wait, so a line already there costs no time and no
    // tick. No window drives the timer here, so each round calls it by hand, 100 times at 100 ms.
    // With present false, the loop waits for the line to go away.
    for (int i = 0; i < 100; ++i) {
      bool has = std::find(c().games.begin(), c().games.end(), line) != c().games.end();
      if (has == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      dialog.timer();
    }
    return false;
  }
  int indexOf(const std::string& line) const {
    auto it = std::find(c().games.begin(), c().games.end(), line);
    return it == c().games.end() ? -1 : static_cast<int>(it - c().games.begin());
  }
};

TEST_F(DialogOverSessions, TcpIpIsOfferedAndPicksTheHostedGameFromTheLocalNetwork) {
  auto host = hostSession(name);
  ASSERT_TRUE(host);
  dialog.initialise();
  EXPECT_EQ(c().connections, (std::vector<std::string>{"<no connection>", "TCP/IP"}));
  // Listing the connections must not leave a session object behind; one is held only after a
  // connection is picked.
  EXPECT_FALSE(service.hasObject());
  dialog.connectionChanged(1);
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(c().timerRunning);
  EXPECT_TRUE(c().gamesEnabled);
  // No tick has run yet, so the game must come from the search made by the selection itself.
  EXPECT_NE(indexOf(name), -1) << "the first listing waits for the answers";
  ASSERT_TRUE(refreshUntil(name));
  dialog.gameSelected(indexOf(name));
  dialog.gameActivated();
  ASSERT_TRUE(c().ended);
  ASSERT_EQ(dialog.outcome(), kDialogJoined);
  EXPECT_TRUE(ui.shown.empty());

  // The session passes from the service to the game, which has to own it before completeStart()
  // can finish what the dialog began.
  game.adoptSession(service.release());
  ASSERT_EQ(game.completeStart(dialog.outcome()), kDialogJoined);
  EXPECT_FALSE(game.isHost());
  int32_t me = game.createNetPlayer("joiner");
  ASSERT_NE(me, 0);
  std::vector<Msg> got;
  // A notice at the separate host shows that the adopted session is still linked to it.
  EXPECT_TRUE(pollUntil(*host, got, [&](const std::vector<Msg>& g) {
    return countNotice(g, pn::Notice::PlayerCreated, static_cast<pn::PlayerId>(me)) == 1;
  })) << "the host hears of the joiner's player";
}

TEST_F(DialogOverSessions, TheListFollowsGamesThatComeAndGo) {
  answer = "127.0.0.1";  // the hosting machine named
  dialog.initialise();
  dialog.connectionChanged(1);
  // The refresh has to run even while no game is found, or a game hosted later would never appear.
  ASSERT_TRUE(c().timerRunning);
  auto host = hostSession(name);
  ASSERT_TRUE(host);
  ASSERT_TRUE(refreshUntil(name)) << "a game hosted after the dialog opened shows up";
  EXPECT_TRUE(c().gamesEnabled);
  host->close();
  ASSERT_TRUE(refreshUntil(name, false)) << "a game that ended goes from the list";
  EXPECT_TRUE(c().timerRunning);
}

TEST_F(DialogOverSessions, NoGamesAtAnAddressShowsTheLine) {
  // Each process has 16 ports from its base, so base + 15 is the last of its own: for a base of
  // 49744 that is 49759, and the next range starts at 49760.
  answer = "127.0.0.1:" + std::to_string(basePort() + 15);  // a port nobody hosts on
  dialog.initialise();
  dialog.connectionChanged(1);
  EXPECT_EQ(c().games, std::vector<std::string>{"<no games found>"});
  EXPECT_FALSE(c().gamesEnabled);
  EXPECT_TRUE(c().createEnabled);
  EXPECT_TRUE(ui.shown.empty());
}

// A cancelled prompt resets the dialog silently, while an address that cannot be used resets it
// with a message.
TEST_F(DialogOverSessions, PromptCancelAndBadAddressReset) {
  struct Case {
    bool answers;
    std::string address;
    std::vector<std::string> shown;
  } cases[] = {{false, "", {}}, {true, "no such host!", {"Unable to open TCP/IP"}}};
  for (const Case& k : cases) {
    answers = k.answers;
    answer = k.address;
    ui.shown.clear();
    // The same dialog serves both cases, so it is initialised again and the recorded messages are
    // cleared before each.
    dialog.initialise();
    dialog.connectionChanged(1);
    EXPECT_EQ(c().connection, 0);
    EXPECT_FALSE(c().nameEnabled);
    EXPECT_FALSE(c().timerRunning);
    EXPECT_FALSE(service.hasObject());
    EXPECT_EQ(ui.shown, k.shown);
  }
}

TEST_F(DialogOverSessions, CreateHostsAGameOthersFind) {
  dialog.initialise();
  dialog.connectionChanged(1);
  // No name has been entered yet, so this only brings up the request, and the dialog stays usable
  // for the second attempt.
  dialog.createGame();
  EXPECT_EQ(ui.shown, std::vector<std::string>{"Please enter a name for the new game"});
  dialog.nameEdited(name);
  dialog.createGame();
  ASSERT_TRUE(c().ended);
  ASSERT_EQ(dialog.outcome(), kDialogCreated);
  game.adoptSession(service.release());
  ASSERT_EQ(game.completeStart(kDialogCreated), kDialogCreated);
  EXPECT_TRUE(game.isHost());
  // joinSession() runs on this same thread and nothing polls the game meanwhile, so the host must
  // admit members without being polled.
  EXPECT_TRUE(joinSession(name, "127.0.0.1")) << "the created game takes members";
}

TEST_F(DialogOverSessions, NoConnectionAndCancelLeaveNoSession) {
  auto host = hostSession(name);
  ASSERT_TRUE(host);
  dialog.initialise();
  dialog.connectionChanged(1);
  ASSERT_TRUE(service.hasObject());
  dialog.nameEdited("half typed");
  // Going back to the placeholder drops the object and clears the half-typed name and the list.
  dialog.connectionChanged(0);
  EXPECT_FALSE(service.hasObject());
  EXPECT_FALSE(c().timerRunning);
  EXPECT_EQ(c().name, "");
  EXPECT_TRUE(c().games.empty());
  dialog.connectionChanged(1);
  ASSERT_TRUE(service.hasObject());
  dialog.closeRequest();
  EXPECT_EQ(dialog.outcome(), kDialogCancelled);
  EXPECT_FALSE(service.hasObject());
  // One prompt for each time TCP/IP was picked: the earlier address is not reused silently.
  EXPECT_EQ(prompts, 2);
}

// Without a display the dialog cannot show: StartNetGame fails with 0 and leaves no session.
TEST(StartNetGameWithoutDisplay, GivesZero) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Bringing up the toolkit leaves the program's locale alone, whatever the desktop's is.
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_FALSE(pd::dialogsAvailable());
  // A program starts in the "C" locale, and setlocale() with a null pointer only asks for the
  // current one. With LC_ALL set to something else above, a toolkit that adopted the environment's
  // locale would show up here.
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
  auto host = hostSession(uniqueName("nodisplay"));
  ASSERT_TRUE(host);
  NetGame game(loopbackSettings());
  NetGame::setSetupDialog(runStartDialog);
  EXPECT_EQ(game.startNetGame(), 0);
  EXPECT_FALSE(game.started());
  // The setter is static, so the dialog it installs is shared by all NetGame objects and must be
  // taken out again for later tests.
  NetGame::setSetupDialog(nullptr);
}

}  // namespace
}  // namespace kx
