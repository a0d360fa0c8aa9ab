// The set-up dialog's behaviour without a display: what initialisation offers, what a reset
// clears, selection and refresh, create, join, cancel and close, and the message shown for each
// failure. A scripted service stands in where a failure must be made to happen on demand.
#include "multiplayer/start_dialog.h"
#include "platform/dialogs/text_1252.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kx {
namespace {

namespace pd = platform::dialogs;
using Result = DialogService::Result;
using Probe = DialogService::Probe;

// A session service whose answers a test sets, and which records what it was asked.
class ScriptedService final : public DialogService {
 public:
  // The defaults describe a connection that works, so {"TCP/IP"} is enough, and a test spells out
  // only the answer it wants to go wrong.
  struct Connection {
    std::string name;
    Probe probe = Probe::Usable;
    Result init = Result::Ok;
  };
  // The index passed to the calls below counts in this list. It is not the position in the
  // dialog's list, where the placeholder comes first and unusable connections are left out.
  std::vector<Connection> connections;
  bool objectsAvailable = true;
  bool enumConnectionsOk = true;
  Result enumResult = Result::Ok;
  std::vector<Game> games;
  bool createOk = true, joinOk = true;

  bool open = false;
  // Only successful openings and closings of an open object are counted, whereas enumerations
  // counts each search, failed ones included.
  int opened = 0, closed = 0, enumerations = 0;
  std::string created;
  uint64_t joined = 0;

  bool enumConnections(std::vector<std::string>& names) override {
    if (!enumConnectionsOk) return false;
    for (const Connection& c : connections) names.push_back(c.name);
    return true;
  }
  // at() throws on an index outside the list, so a wrong mapping in the dialog ends the test
  // instead of reading past the end.
  Probe probeConnection(size_t index) override { return connections.at(index).probe; }
  // When objects are unavailable, this also leaves open false, so hasObject() agrees with the
  // result.
  bool openObject() override {
    open = objectsAvailable;
    if (open) ++opened;
    return open;
  }
  bool hasObject() const override { return open; }
  // Closing twice is allowed and counted once.
  void closeObject() override {
    if (open) ++closed;
    open = false;
  }
  // The check enforces the order of calls: an object must be open before a connection is
  // initialised, and likewise before sessions are searched for.
  Result initializeConnection(size_t index) override {
    EXPECT_TRUE(open);
    return connections.at(index).init;
  }
  Result enumSessions(std::vector<Game>& found) override {
    EXPECT_TRUE(open);
    ++enumerations;
    // On a failure the caller's list is left as it was, so the dialog has to clear its games
    // itself.
    if (enumResult == Result::Ok) found = games;
    return enumResult;
  }
  // The name is recorded even when the call is scripted to fail; openJoin() does the same with the
  // instance. The tests use nonzero instances, so joined == 0 means that no join was attempted.
  bool openCreate(const std::string& name) override {
    created = name;
    return createOk;
  }
  bool openJoin(const Game& game) override {
    joined = game.instance;
    return joinOk;
  }
};

// Keeps the whole message, since these tests also compare the caption, the icon and the topmost
// flag.
class RecordingUi final : public DialogUi {
 public:
  std::vector<pd::MessageSpec> shown;
  void showMessage(const pd::MessageSpec& m) override { shown.push_back(m); }
};

struct StartDialogTest : ::testing::Test {
  ScriptedService service;
  RecordingUi ui;
  StartDialog dialog{service, ui};

  // The body runs after dialog has been built, so the connections count only from initialise() on.
  // A test may still replace them before that call.
  StartDialogTest() { service.connections = {{"TCP/IP"}, {"Serial"}}; }
  const pd::SetupControls& c() const { return dialog.controls(); }

  // The dialog as a user leaves it after picking the first connection.
  void openFirst() {
    dialog.initialise();
    dialog.connectionChanged(1);
    // An ASSERT in a helper leaves only the helper: the test is marked as failed but goes on from
    // the call.
    ASSERT_TRUE(service.open);
  }
  // Describes the state after a reset. It differs from a cancel in that the dialog has not ended,
  // so the user can pick a connection again.
  void expectReset() const {
    EXPECT_EQ(c().connection, 0);
    EXPECT_FALSE(c().gamesEnabled);
    EXPECT_TRUE(c().games.empty());
    EXPECT_FALSE(c().nameEnabled);
    EXPECT_FALSE(c().createEnabled);
    EXPECT_EQ(c().name, "");
    EXPECT_FALSE(c().timerRunning);
    EXPECT_FALSE(service.open);
    EXPECT_FALSE(c().ended);
  }
  void expectOneMessage(const char* text, const char* caption, pd::MessageIcon icon,
                        bool topmost) const {
    // The size is asserted first, so that shown[0] is not read when no message came.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, text);
    EXPECT_EQ(ui.shown[0].caption, caption);
    EXPECT_EQ(ui.shown[0].icon, icon);
    EXPECT_EQ(ui.shown[0].topmost, topmost);
  }
};

// A freshly initialised dialog must look just like one that was reset, which is why the same
// helper checks both.
TEST_F(StartDialogTest, InitialisationOffersThePlaceholderFirstAndEveryUsableConnection) {
  dialog.initialise();
  EXPECT_EQ(c().connections, (std::vector<std::string>{"<no connection>", "TCP/IP", "Serial"}));
  expectReset();
  EXPECT_EQ(service.opened, 1);  // the object that listed the connections, closed again
  EXPECT_TRUE(ui.shown.empty());
}

// Leaving out a connection shifts the positions. Entry 1 of the dialog is TCP/IP, which is index 1
// in the service because Modem at index 0 was skipped; without the skip, entry 1 would be index 0.
TEST_F(StartDialogTest, AConnectionThatCannotBeInitialisedIsNeverOffered) {
  service.connections = {{"Modem", Probe::Unusable}, {"TCP/IP"}, {"IPX", Probe::Unusable}};
  dialog.initialise();
  EXPECT_EQ(c().connections, (std::vector<std::string>{"<no connection>", "TCP/IP"}));
  // The one offered entry opens the service's second connection.
  service.connections[1].init = Result::Failed;
  // Only TCP/IP is scripted to fail. Had the dialog opened Modem by mistake, no message would
  // appear.
  dialog.connectionChanged(1);
  expectOneMessage("Unable to open TCP/IP", "DirPlay Error", pd::MessageIcon::Warning, false);
}

// NoObject ends the probing, while Unusable only skips one entry. IPX would be usable but is not
// reached, and TCP/IP, found earlier, stays on offer.
TEST_F(StartDialogTest, ProbingStopsWhenNoObjectCanBeMade) {
  service.connections = {{"TCP/IP"}, {"Serial", Probe::NoObject}, {"IPX"}};
  dialog.initialise();
  EXPECT_EQ(c().connections, (std::vector<std::string>{"<no connection>", "TCP/IP"}));
}

TEST_F(StartDialogTest, InitialisationFailuresLeaveOnlyThePlaceholder) {
  struct Case {
    bool objects, enumOk;
    const char* text;
    bool topmost;
  } cases[] = {{false, true, "Error opening DirectPlay", false},
               {true, false, "Failed to enumerate connections", true}};
  for (const Case& k : cases) {
    // Each case gets its own service, recorder and dialog, so the message count starts from zero.
    ScriptedService s;
    s.connections = {{"TCP/IP"}};
    s.objectsAvailable = k.objects;
    s.enumConnectionsOk = k.enumOk;
    RecordingUi u;
    StartDialog d(s, u);
    d.initialise();
    EXPECT_EQ(d.controls().connections, std::vector<std::string>{"<no connection>"});
    ASSERT_EQ(u.shown.size(), 1u);
    EXPECT_EQ(u.shown[0].text, k.text);
    EXPECT_EQ(u.shown[0].caption, "DirectPlay Error");
    EXPECT_EQ(u.shown[0].icon, pd::MessageIcon::Warning);
    EXPECT_EQ(u.shown[0].topmost, k.topmost);
    // This matters most in the second case, where the object was opened before the listing failed
    // and has to be closed again.
    EXPECT_FALSE(s.open);
    EXPECT_FALSE(d.controls().ended);
  }
}

// Picking a connection does everything in one call: it opens the object, initialises the
// connection, searches once and starts the timer. The list is therefore filled before any tick.
TEST_F(StartDialogTest, SelectingAConnectionListsItsGamesAndStartsTheRefresh) {
  service.games = {{11, "alpha"}, {12, "beta"}};
  openFirst();
  EXPECT_EQ(c().connection, 1);
  EXPECT_EQ(c().games, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(c().gamesEnabled);
  EXPECT_TRUE(c().nameEnabled);
  EXPECT_TRUE(c().createEnabled);
  EXPECT_TRUE(c().timerRunning);
  EXPECT_TRUE(ui.shown.empty());
}

// The line takes position 0 in the list but stands for no game, so selecting and activating it
// must not lead to a join.
TEST_F(StartDialogTest, NoGamesShowsOneLineAndDisablesTheList) {
  openFirst();
  EXPECT_EQ(c().games, std::vector<std::string>{"<no games found>"});
  EXPECT_FALSE(c().gamesEnabled);
  EXPECT_TRUE(c().createEnabled);
  // The line cannot be joined.
  dialog.gameSelected(0);
  dialog.gameActivated();
  EXPECT_FALSE(c().ended);
  EXPECT_EQ(service.joined, 0u);
}

TEST_F(StartDialogTest, SelectingNoConnectionAgainResets) {
  service.games = {{11, "alpha"}};
  openFirst();
  dialog.nameEdited("mine");
  dialog.connectionChanged(0);
  expectReset();
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(StartDialogTest, EachRefreshRefillsTheListAndDropsTheSelection) {
  service.games = {{11, "alpha"}};
  openFirst();
  dialog.gameSelected(0);
  // Only a change of this value is checked, not by how much it moves.
  uint64_t fill = c().gamesFilled;
  service.games = {{11, "alpha"}, {13, "gamma"}};
  dialog.timer();
  EXPECT_EQ(c().games, (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_NE(c().gamesFilled, fill);
  // The refilled list may hold other games at the same positions, so the old selection is dropped.
  EXPECT_EQ(c().game, -1);
  // One search came from picking the connection and one from the tick.
  EXPECT_EQ(service.enumerations, 2);
  service.games.clear();
  dialog.timer();
  EXPECT_EQ(c().games, std::vector<std::string>{"<no games found>"});
  EXPECT_FALSE(c().gamesEnabled);
  EXPECT_TRUE(c().timerRunning);
}

// An error during a refresh resets the dialog with a message; a cancel by the user resets it
// without one.
TEST_F(StartDialogTest, RefreshFailuresReset) {
  struct Case {
    Result result;
    bool message;
  } cases[] = {{Result::Failed, true}, {Result::UserCancel, false}};
  for (const Case& k : cases) {
    ScriptedService s;
    s.connections = {{"TCP/IP"}};
    RecordingUi u;
    StartDialog d(s, u);
    d.initialise();
    d.connectionChanged(1);
    d.nameEdited("mine");
    // The result is changed only after the selection, so that the first search succeeds and the
    // failure falls on the timer's.
    s.enumResult = k.result;
    d.timer();
    EXPECT_EQ(d.controls().connection, 0);
    EXPECT_FALSE(d.controls().timerRunning);
    EXPECT_FALSE(d.controls().nameEnabled);
    EXPECT_TRUE(d.controls().games.empty());
    EXPECT_EQ(d.controls().name, "");
    EXPECT_FALSE(s.open);
    ASSERT_EQ(u.shown.size(), k.message ? 1u : 0u);
    if (k.message) {
      EXPECT_EQ(u.shown[0].text, "Unable to enumerate sessions");
      EXPECT_EQ(u.shown[0].caption, "DirPlay Error");
    }
    // A timer tick after the reset does nothing.
    d.timer();
    // The two are the search of the selection and the failed refresh; the tick after the reset
    // must not add a third.
    EXPECT_EQ(s.enumerations, 2);
  }
}

// The first two cases stop at initialising the connection, the last two at the search that
// follows. In both places Failed gives a message and UserCancel gives none, and the object is
// closed either way.
TEST_F(StartDialogTest, FailedSelectionsReset) {
  struct Case {
    Result init, enumResult;
    std::vector<std::string> texts;
  } cases[] = {
      {Result::Failed, Result::Ok, {"Unable to open Serial"}},
      {Result::UserCancel, Result::Ok, {}},
      {Result::Ok, Result::Failed, {"Unable to enumerate sessions"}},
      {Result::Ok, Result::UserCancel, {}},
  };
  for (const Case& k : cases) {
    ScriptedService s;
    s.connections = {{"TCP/IP"}, {"Serial", Probe::Usable, k.init}};
    s.enumResult = k.enumResult;
    RecordingUi u;
    StartDialog d(s, u);
    d.initialise();
    // Position 2 is Serial, the second connection of the service, so the message has to name that
    // one.
    d.connectionChanged(2);
    EXPECT_EQ(d.controls().connection, 0);
    EXPECT_FALSE(d.controls().createEnabled);
    EXPECT_FALSE(s.open);
    std::vector<std::string> texts;
    for (const auto& m : u.shown) texts.push_back(m.text);
    EXPECT_EQ(texts, k.texts);
  }
}

TEST_F(StartDialogTest, SelectionWithoutAnObjectResetsSilently) {
  dialog.initialise();
  // The object is taken away only after initialise(), which needs one to list the connections. The
  // same lack there shows "Error opening DirectPlay"; here the dialog just resets.
  service.objectsAvailable = false;
  dialog.connectionChanged(1);
  expectReset();
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(StartDialogTest, CreateWithAnEmptyNameAsksForOneAndStaysOpen) {
  openFirst();
  dialog.createGame();
  expectOneMessage("Please enter a name for the new game", "DirectPlay Request",
                   pd::MessageIcon::Information, true);
  EXPECT_FALSE(c().ended);
  EXPECT_TRUE(service.open);
  EXPECT_TRUE(c().timerRunning);
  EXPECT_EQ(service.created, "");
}

// A successful end stops the timer like a cancel but leaves the object open.
TEST_F(StartDialogTest, CreateOpensTheGameAndEndsWithTwo) {
  openFirst();
  dialog.nameEdited(std::string(300, 'n'));
  dialog.createGame();
  EXPECT_TRUE(c().ended);
  EXPECT_EQ(dialog.outcome(), kDialogCreated);
  EXPECT_EQ(service.created, std::string(259, 'n'));  // the field gives at most 259 characters
  EXPECT_TRUE(service.open);                          // the session stays for the caller
  EXPECT_FALSE(c().timerRunning);
}

TEST_F(StartDialogTest, AFailedCreateKeepsTheDialogOpen) {
  service.createOk = false;
  openFirst();
  dialog.nameEdited("mine");
  dialog.createGame();
  expectOneMessage("Unable to create new game", "DirPlay Error", pd::MessageIcon::Warning, false);
  EXPECT_FALSE(c().ended);
  // The outcome counts as cancelled until a create or a join succeeds, so a failed attempt must
  // not change it.
  EXPECT_EQ(dialog.outcome(), kDialogCancelled);
}

TEST_F(StartDialogTest, JoinOpensTheSelectedGameAndEndsWithOne) {
  service.games = {{11, "alpha"}, {12, "beta"}};
  openFirst();
  dialog.gameActivated();  // nothing selected yet
  EXPECT_FALSE(c().ended);
  dialog.gameSelected(1);
  dialog.gameActivated();
  EXPECT_TRUE(c().ended);
  EXPECT_EQ(dialog.outcome(), kDialogJoined);
  // Position 1 is "beta", so its instance 12 has to reach the service, not the position itself.
  EXPECT_EQ(service.joined, 12u);
  EXPECT_TRUE(service.open);
  EXPECT_FALSE(c().timerRunning);
}

// After a failed join the object and the refresh stay alive, so the user can choose another game
// without picking the connection again.
TEST_F(StartDialogTest, AFailedJoinKeepsTheDialogOpen) {
  service.games = {{11, "alpha"}};
  service.joinOk = false;
  openFirst();
  dialog.gameSelected(0);
  dialog.gameActivated();
  expectOneMessage("Unable to join game", "DirPlay Error", pd::MessageIcon::Warning, false);
  EXPECT_FALSE(c().ended);
  EXPECT_TRUE(c().timerRunning);
}

TEST_F(StartDialogTest, CancelAndCloseEndWithZeroAndNoSession) {
  for (bool close : {false, true}) {
    ScriptedService s;
    s.connections = {{"TCP/IP"}};
    s.games = {{11, "alpha"}};
    RecordingUi u;
    StartDialog d(s, u);
    d.initialise();
    d.connectionChanged(1);
    // The selection makes the checks after the end count: without it, gameActivated() would do
    // nothing anyway.
    d.gameSelected(0);
    close ? d.closeRequest() : d.cancel();
    EXPECT_TRUE(d.controls().ended);
    EXPECT_EQ(d.outcome(), kDialogCancelled);
    EXPECT_FALSE(s.open);
    EXPECT_FALSE(d.controls().timerRunning);
    // Nothing after the end reopens anything.
    d.gameActivated();
    d.createGame();
    d.timer();
    EXPECT_EQ(s.joined, 0u);
    EXPECT_EQ(s.created, "");
    EXPECT_EQ(d.outcome(), kDialogCancelled);
  }
}

// A refresh tick that arrives while a message box is open waits for the next one.
TEST_F(StartDialogTest, NoRefreshWhileAMessageIsShown) {
  // Calls the timer from inside showMessage(), as happens when ticks keep arriving while a box is
  // open. The dialog needs the ui when it is built and the ui needs the dialog, so the pointer is
  // filled in afterwards.
  struct ReentrantUi final : DialogUi {
    StartDialog* dialog = nullptr;
    int shown = 0;
    void showMessage(const pd::MessageSpec&) override {
      ++shown;
      dialog->timer();
    }
  } reentrant;
  StartDialog d(service, reentrant);
  reentrant.dialog = &d;
  d.initialise();
  d.connectionChanged(1);
  int before = service.enumerations;
  d.createGame();  // empty name: a message box, during which the timer fires
  // Proves that the box was really shown and the tick really fired; otherwise an unchanged search
  // count would mean nothing.
  EXPECT_EQ(reentrant.shown, 1);
  EXPECT_EQ(service.enumerations, before);
}

}  // namespace
}  // namespace kx

// The window shows the program's Windows-1252 names in UTF-8 and gives typed names back as
// Windows-1252; names from the network are any bytes and must still show as valid text.
TEST(DialogText, Windows1252AndUtf8) {
  using kx::platform::dialogs::utf8ToWindows1252;
  using kx::platform::dialogs::windows1252ToUtf8;
  // Each pair is checked in both directions, so these conversions must be exact inverses. The byte
  // E9, for instance, becomes the two bytes C3 A9 and comes back as E9.
  struct Case {
    std::string bytes, utf8;
  } cases[] = {
      {"Game 1", "Game 1"},
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
      {"\x81", "\xC2\x81"},  // unassigned bytes keep their value
  };
  for (const Case& k : cases) {
    EXPECT_EQ(windows1252ToUtf8(k.bytes), k.utf8);
    EXPECT_EQ(utf8ToWindows1252(k.utf8), k.bytes);
  }
  // The explicit length keeps the zero byte and the text after it in the input; the literal alone
  // would already end after "ab". The conversion itself must stop at the zero.
  EXPECT_EQ(windows1252ToUtf8(std::string("ab\0cd", 5)), "ab");
  // Characters Windows-1252 lacks and malformed sequences become '?'.
  EXPECT_EQ(utf8ToWindows1252("\xE6\x97\xA5x"), "?x");
  // Malformed input gives one '?' for each byte: one here, two for C0 AF and three for ED A0 80. A
  // well-formed character that Windows-1252 lacks gives a single '?' however long it is, so the
  // four bytes before the '!' below become one.
  EXPECT_EQ(utf8ToWindows1252("\xC3"), "?");
  EXPECT_EQ(utf8ToWindows1252("\xC0\xAF"), "??");           // overlong '/'
  EXPECT_EQ(utf8ToWindows1252("\xED\xA0\x80"), "???");      // a surrogate
  EXPECT_EQ(utf8ToWindows1252("\xF0\x9F\x98\x80!"), "?!");  // beyond the basic plane
}
