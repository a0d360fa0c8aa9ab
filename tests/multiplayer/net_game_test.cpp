// The multiplayer rules over real sessions on loopback: several NetGames in one process host,
// join by name, create players and exchange messages, and the tests read what RecvNetMsg
// reports, as a program would.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "multiplayer/net_game.h"
#include "multiplayer/net_support.h"
#include "runtime/errors.h"

namespace {

using kx::NetGame;
using namespace kxtest::net;

// The tests poll NetGame objects through recvNetMsg; when it reports a message, the details are
// read from the msg getters, which the next message overwrites. Got keeps a copy of them, and
// waitFor gathers the copies in a log whose order and content the tests then check. Notices arrive
// the same way as user messages and are told apart by type: 100 for a player that joined, 101 for
// one that left, 102 for becoming the host and 200 for a lost session. Each test gets a fixture of
// its own, and with it a new session name.
struct Got {
  int32_t type, from, to;
  std::string data;
};

// Polls until a message of this type (and sender, when given) is reported; every message
// reported on the way is kept in log.
bool waitFor(NetGame& g, int32_t type, std::vector<Got>& log, int32_t from = 0) {
  // Gives up after 3000 waits of 5 ms, at least 15 seconds.
  for (int i = 0; i < 3000; ++i) {
    while (g.recvNetMsg()) {
      log.push_back({g.msgType(), g.msgFrom(), g.msgTo(), g.msgData()});
      // Returning at once makes the match the last entry of log and leaves later messages for the
      // next call. A from of 0 accepts any sender.
      if (g.msgType() == type && (from == 0 || g.msgFrom() == from)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class NetGames : public ::testing::Test {
 protected:
  NetGames() : name_(uniqueName("game")) {}
  std::unique_ptr<NetGame> make() { return std::make_unique<NetGame>(loopbackSettings()); }
  std::string name_;
};

TEST_F(NetGames, CommandsWithoutASessionAndTwiceStarted) {
  auto g = make();
  EXPECT_EQ(g->netPlayerName(0), "<all>");
  EXPECT_EQ(g->netPlayerName(12345), "<unknown>");
  EXPECT_EQ(g->netPlayerLocal(0), 0);
  // Stopping without a session must be harmless, even twice: an exception here would fail the
  // test.
  g->stopNetGame();
  g->stopNetGame();
  // Each call has its own try block, and ADD_FAILURE does not end the test, so one call that fails
  // to throw does not hide the others.
  for (auto call : std::vector<std::function<void()>>{
           [&] { g->createNetPlayer("x"); }, [&] { g->deleteNetPlayer(1); },
           [&] { g->sendNetMsg(1, "x", 1, 0, 1); }, [&] { g->recvNetMsg(); }}) {
    try {
      call();
      ADD_FAILURE() << "no error without a session";
    } catch (const kx::KxEx& e) {
      EXPECT_STREQ(e.message, "Multiplayer game not started");
    }
  }
  // No dialog is installed: StartNetGame has no connection to offer.
  EXPECT_EQ(g->startNetGame(), 0);
  EXPECT_FALSE(g->started());
  // The answer is 2 for hosting, 1 for joining and 0 for failure.
  ASSERT_EQ(g->hostNetGame(name_), 2);
  EXPECT_TRUE(g->isHost());
  for (auto call : std::vector<std::function<void()>>{[&] { g->hostNetGame("again"); },
                                                      [&] { g->joinNetGame("x", "127.0.0.1"); },
                                                      [&] { g->startNetGame(); }}) {
    try {
      call();
      ADD_FAILURE() << "no error with a session";
    } catch (const kx::KxEx& e) {
      EXPECT_STREQ(e.message, "Multiplayer game already started");
    }
  }
  int32_t longName = g->createNetPlayer(std::string(300, 'n'));
  EXPECT_EQ(g->netPlayerName(longName), std::string(255, 'n')) << "names are cut, not overflowed";
  // A machine gets no notice of its own player, so nothing is reported and the getters give their
  // values for "no message yet".
  EXPECT_EQ(g->recvNetMsg(), 0);
  EXPECT_EQ(g->msgType(), 0);
  EXPECT_EQ(g->msgFrom(), -1);
  EXPECT_EQ(g->msgTo(), 0);
  EXPECT_EQ(g->msgData(), "");
  auto other = make();
  // A wrong name and a wrong port both answer 0 and leave the game unstarted, so the same object
  // can still join below.
  EXPECT_EQ(other->joinNetGame(name_ + "-nothere", "127.0.0.1"), 0);
  EXPECT_EQ(other->joinNetGame(name_, "127.0.0.1:1"), 0);
  EXPECT_FALSE(other->started());
  EXPECT_EQ(other->joinNetGame(name_, "127.0.0.1"), 1);
  EXPECT_FALSE(other->isHost());
}

TEST_F(NetGames, JoinReportsPlayersThenMessagesWithTheirTypes) {
  auto a = make();
  ASSERT_EQ(a->hostNetGame(name_), 2);
  int32_t a1 = a->createNetPlayer("ann"), a2 = a->createNetPlayer("abe");
  ASSERT_NE(a1, 0);
  ASSERT_NE(a2, 0);
  EXPECT_EQ(a->netPlayerLocal(a1), 1);
  EXPECT_EQ(a->netPlayerName(a2), "abe");

  auto b = make();
  ASSERT_EQ(b->joinNetGame(name_, "127.0.0.1"), 1);
  // Both of the host's players are already queued as joins before the first recvNetMsg.
  EXPECT_EQ(b->pendingJoins(), 2u);
  // Messages already sent to the new machine wait behind the join notices.
  int32_t b1 = b->createNetPlayer("bo"), b2 = b->createNetPlayer("bif");
  ASSERT_NE(b1, 0);
  std::vector<Got> la, lb;
  // b2 was created second, so waiting for it must pass the notice for b1; the log then holds
  // exactly those two.
  ASSERT_TRUE(waitFor(*a, 100, la, b2));
  ASSERT_EQ(la.size(), 2u);
  EXPECT_EQ(la[0].from, b1);
  EXPECT_EQ(a->netPlayerName(b1), "bo");
  EXPECT_EQ(a->netPlayerLocal(b1), 0);

  // Only the low byte of a type arrives, read as signed: 300 becomes 44, 200 becomes -56 and 256
  // becomes 0.
  ASSERT_EQ(a->sendNetMsg(300, "three hundred", a1, b1, 1), 1);
  ASSERT_EQ(a->sendNetMsg(256, "never", a1, b1, 1), 1);
  ASSERT_EQ(a->sendNetMsg(200, "", a1, 0, 1), 1);
  ASSERT_EQ(a->sendNetMsg(7, "plain", a2, b2, 0), 1);
  std::string big(5000, 'q');
  big[4999] = 'z';
  ASSERT_EQ(a->sendNetMsg(9, big, a2, 0, 1), 1);
  // The buffer has room for 5009 bytes, 9 more than the text, plus half as much again: 5009 + 2504
  // = 7513.
  EXPECT_EQ(a->sendCapacity(), 5009u + 5009u / 2);

  ASSERT_TRUE(b->recvNetMsg());
  EXPECT_EQ(b->msgType(), 100);
  EXPECT_EQ(b->msgFrom(), a1);  // in the order the session knew them
  EXPECT_EQ(b->msgTo(), 0);
  ASSERT_TRUE(b->recvNetMsg());
  EXPECT_EQ(b->msgType(), 100);
  EXPECT_EQ(b->msgFrom(), a2);
  // Type 9 was sent last, so the log should by then hold the other messages too.
  ASSERT_TRUE(waitFor(*b, 9, lb));
  std::vector<Got> user;
  for (const Got& m : lb)
    if (m.type != 100) user.push_back(m);
  ASSERT_EQ(user.size(), 4u) << "type 256 arrives as 0 and is never reported";
  EXPECT_EQ(user[0].type, 44);
  EXPECT_EQ(user[0].data, "three hundred");
  EXPECT_EQ(user[0].from, a1);
  EXPECT_EQ(user[0].to, b1);
  EXPECT_EQ(user[1].type, -56);
  EXPECT_EQ(user[1].data, "");
  EXPECT_EQ(user[1].to, 0);
  EXPECT_EQ(user[2].type, 7);
  EXPECT_EQ(user[2].data, "plain");
  EXPECT_EQ(user[3].data, big);
  EXPECT_EQ(b->receiveCapacity(), 5009u + 5009u / 2);

  // A player never hears its own machine's broadcast.
  ASSERT_EQ(b->sendNetMsg(5, "from b to all", b1, 0, 1), 1);
  // Both players are on b: the send answers 1, yet b must report nothing, as the check after the
  // pause shows.
  ASSERT_EQ(b->sendNetMsg(6, "b to b", b1, b2, 1), 1);
  ASSERT_TRUE(waitFor(*a, 5, la));
  // Gives a message wrongly returned to b time to arrive before the queue is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(b->recvNetMsg(), 0);
}

TEST_F(NetGames, TypeZeroLeavesItsFieldsAndDeleteDropsAnUnreportedPlayer) {
  auto a = make();
  ASSERT_EQ(a->hostNetGame(name_), 2);
  int32_t a1 = a->createNetPlayer("a1");
  int32_t a2 = a->createNetPlayer("a2");
  auto b = make();
  ASSERT_EQ(b->joinNetGame(name_, "127.0.0.1"), 1);
  int32_t b1 = b->createNetPlayer("b1");
  // a2 has not been reported to b yet: deleting it takes it out of the queue.
  b->deleteNetPlayer(a2);
  EXPECT_EQ(b->netPlayerName(a2), "<unknown>");
  b->deleteNetPlayer(99999999);  // unknown: ignored
  ASSERT_TRUE(b->recvNetMsg());
  EXPECT_EQ(b->msgType(), 100);
  EXPECT_EQ(b->msgFrom(), a1);
  std::vector<Got> la;
  ASSERT_TRUE(waitFor(*a, 100, la, b1));
  ASSERT_EQ(a->sendNetMsg(0, "zero", a1, b1, 1), 1);
  // A message of type 0 makes recvNetMsg answer 0 but still fills the getters, so the loop watches
  // the data and not the return value. It allows about 2 seconds.
  for (int i = 0; i < 400 && b->msgData() != "zero"; ++i) {
    EXPECT_EQ(b->recvNetMsg(), 0) << "no other message, no notice for a2";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(b->msgType(), 0);
  EXPECT_EQ(b->msgFrom(), a1);
  EXPECT_EQ(b->msgTo(), b1);
  EXPECT_EQ(b->msgData(), "zero");
}

TEST_F(NetGames, HostLeavesThenTheLastPeerGoes) {
  auto a = make();
  ASSERT_EQ(a->hostNetGame(name_), 2);
  int32_t a1 = a->createNetPlayer("a");
  auto b = make();
  ASSERT_EQ(b->joinNetGame(name_, "127.0.0.1"), 1);
  int32_t b1 = b->createNetPlayer("b");
  auto c = make();
  ASSERT_EQ(c->joinNetGame(name_, "127.0.0.1"), 1);
  int32_t c1 = c->createNetPlayer("c");
  std::vector<Got> la, lb, lc;
  // These waits take the join notices out of the way before a leaves, so that the entries checked
  // next to each other below are leave notices.
  ASSERT_TRUE(waitFor(*b, 100, lb, c1));
  ASSERT_TRUE(waitFor(*c, 100, lc, b1));
  ASSERT_TRUE(waitFor(*a, 100, la, c1));

  a->stopNetGame();
  ASSERT_TRUE(waitFor(*b, 102, lb));
  // waitFor stops at the 102, so the entry before it must be the departure of a's player.
  EXPECT_EQ(lb[lb.size() - 2].type, 101);
  EXPECT_EQ(lb[lb.size() - 2].from, a1);
  EXPECT_EQ(lb.back().from, -1);
  ASSERT_TRUE(waitFor(*c, 101, lc, a1));
  // b joined before c and takes over as host.
  EXPECT_TRUE(b->isHost());
  EXPECT_FALSE(c->isHost());
  ASSERT_EQ(c->sendNetMsg(1, "on", c1, b1, 1), 1);
  ASSERT_TRUE(waitFor(*b, 1, lb));

  c->stopNetGame();
  // c was the last other machine, so b first hears that c's player left and then that the session
  // is lost, from -1.
  ASSERT_TRUE(waitFor(*b, 200, lb));
  EXPECT_EQ(lb[lb.size() - 2].type, 101);
  EXPECT_EQ(lb[lb.size() - 2].from, c1);
  EXPECT_EQ(lb.back().from, -1);
  EXPECT_TRUE(b->started()) << "a lost session stays started until StopNetGame";
  EXPECT_EQ(b->recvNetMsg(), 0);
  // lc ends with the departure of a1, so this covers what c reported up to then.
  for (const Got& m : lc) EXPECT_NE(m.type, 102);
}

}  // namespace
