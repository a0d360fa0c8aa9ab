// The session service with several session objects in one process, all on loopback: hosting,
// searching, joining, players, delivery to one and to all, the host leaving and the last peer
// going.
#include <gtest/gtest.h>

#include <algorithm>

#include "multiplayer/net_support.h"

namespace {

using namespace kxtest::net;

// Two sessions are hosted from the same settings, then searched for in three ways. Both start from
// the same base port, so the second can come up only by moving on to another one.
TEST(Session, SearchFindsHostedSessionsByAddressAndBroadcast) {
  std::string name = uniqueName("search");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  auto b = hostSession(name + "-two");  // the default port is taken: the next one is used
  ASSERT_TRUE(b);
  // These exact values need the base port to be free when the test starts. With process id 1234,
  // basePort() gives 30000 + 1234 * 16 = 49744, so a must sit on 49744 and b on 49745.
  EXPECT_EQ(a->port(), basePort());
  EXPECT_EQ(b->port(), basePort() + 1);

  for (std::string address : {std::string("127.0.0.1"), std::string()}) {
    auto probe = pn::createSession(loopbackSettings());
    ASSERT_TRUE(probe->initializeConnection(address));
    std::vector<pn::SessionInfo> found;
    ASSERT_TRUE(probe->enumSessions(found));
    // The names are looked up one by one instead of comparing whole lists, so neither the order of
    // the answers nor a further session among them matters.
    std::vector<std::string> names;
    for (auto& f : found) names.push_back(f.name);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "address " << address;
    EXPECT_NE(std::find(names.begin(), names.end(), name + "-two"), names.end());
  }
  // An explicit port asks that port alone.
  auto probe = pn::createSession(loopbackSettings());
  ASSERT_TRUE(probe->initializeConnection("127.0.0.1:" + std::to_string(b->port())));
  std::vector<pn::SessionInfo> found;
  ASSERT_TRUE(probe->enumSessions(found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, name + "-two");
  // Exactly one session was found, so its instance plus one cannot match an entry of that search.
  EXPECT_FALSE(probe->openJoin(found[0].instance + 1));  // not an instance it found
}

// Each string breaks another part of the address: no digits after the colon, port 0, a port above
// the 16-bit limit of 65535, letters after the digits, and no host before the colon. One object
// takes them all in turn, and the streamed string names the case that fails.
TEST(Session, BadAddressesAreRefused) {
  auto s = pn::createSession(loopbackSettings());
  for (const char* bad : {"127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:12x", ":5"})
    EXPECT_FALSE(s->initializeConnection(bad)) << bad;
}

// The players are made in steps between the joins, so c enters a session that already holds a1, b1
// and b2 and must learn of them by joining. The message lists ga, gb and gc grow through the whole
// test, so the counts cover everything received so far, and a condition of "== 1" also fails on a
// duplicate.
TEST(Session, PlayersAndMessagesBetweenThreeMachines) {
  std::string name = uniqueName("three");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  pn::PlayerId a1 = a->createPlayer("alice");
  auto b = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(b);
  pn::PlayerId b1 = b->createPlayer("bob"), b2 = b->createPlayer("bea");
  auto c = joinSession(name, "127.0.0.1:" + std::to_string(a->port()));
  ASSERT_TRUE(c);
  pn::PlayerId c1 = c->createPlayer(std::string(400, 'c'));  // cut to the longest name
  ASSERT_NE(a1, 0u);
  ASSERT_NE(b1, 0u);
  ASSERT_NE(b2, 0u);
  ASSERT_NE(c1, 0u);
  std::vector<pn::PlayerId> ids = {a1, b1, b2, c1};
  // std::unique only removes neighbours that are equal, so the ids are sorted first. It returns
  // the old end exactly when it removed nothing.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "ids are distinct";
  EXPECT_TRUE(a->isHost());
  EXPECT_FALSE(b->isHost());

  // The joiner sees who was there, in the order the session learned of them.
  std::vector<pn::PlayerInfo> seen;
  ASSERT_TRUE(c->enumPlayers([&](const pn::PlayerInfo& p) { seen.push_back(p); }));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].id, a1);
  EXPECT_EQ(seen[0].name, "alice");
  EXPECT_EQ(seen[1].id, b1);
  EXPECT_EQ(seen[2].id, b2);
  EXPECT_EQ(seen[3].id, c1);
  EXPECT_EQ(seen[3].name, std::string(pn::kMaxNameLength, 'c'));
  EXPECT_TRUE(seen[3].local);
  EXPECT_FALSE(seen[0].local);

  std::vector<Msg> ga, gb, gc;
  // The three notices are for b1, b2 and c1; a's own player is not among them. Waiting here lets
  // the news of the players arrive before the sends begin.
  ASSERT_TRUE(
      pollUntil(*a, ga, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated) == 3; }));
  ASSERT_TRUE(pollUntil(
      *b, gb, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated, c1) == 1; }));

  // To one player, to all, guaranteed and plain, empty and large.
  std::string big(5000, 'x');
  // The letters depend on the position (index 27 holds 'b'), so a lost or swapped piece changes
  // the text. At 5000 bytes the message also exceeds the 64-byte buffer drain() starts with, which
  // sends it through the BufferTooSmall path: the buffer grows to the reported size and the same
  // message is asked for again.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(c->send(c1, b2, true, "to-bea", 6));
  ASSERT_TRUE(c->send(c1, 0, true, "to-all", 6));
  ASSERT_TRUE(a->send(a1, c1, false, "plain", 5));
  ASSERT_TRUE(b->send(b1, a1, true, "", 0));
  ASSERT_TRUE(b->send(b1, c1, true, big.data(), big.size()));
  // The first call uses a player of a's from b's session, the second an id that no player has.
  // Both must fail at the sender.
  EXPECT_FALSE(b->send(a1, c1, true, "not-mine", 8)) << "only a local player may send";
  EXPECT_FALSE(b->send(b1, 0x7fffffff, true, "nobody", 6));

  ASSERT_TRUE(pollUntil(
      *b, gb, [&](auto& g) { return countData(g, "to-all") == 1 && countData(g, "to-bea") == 1; }));
  // Notices have empty data too, but countData() skips system messages, so this waits for the real
  // empty message from b1.
  ASSERT_TRUE(pollUntil(
      *a, ga, [&](auto& g) { return countData(g, "to-all") == 1 && countData(g, "") == 1; }));
  ASSERT_TRUE(pollUntil(
      *c, gc, [&](auto& g) { return countData(g, big) == 1 && countData(g, "plain") == 1; }));
  for (const Msg& m : gb)
    if (m.data == "to-bea") {
      EXPECT_EQ(m.from, c1);
      EXPECT_EQ(m.to, b2);
    }
  // The system check is needed here because a notice also leaves data empty.
  for (const Msg& m : ga)
    if (!m.system && m.data.empty()) {
      EXPECT_EQ(m.from, b1);
      EXPECT_EQ(m.to, a1);
    }
  EXPECT_EQ(countData(gc, "to-all"), 0u) << "a machine does not receive its own broadcast";

  // A player destroyed by its machine is reported everywhere else; others' players are not ours.
  EXPECT_FALSE(a->destroyPlayer(b1));
  EXPECT_TRUE(b->destroyPlayer(b2));
  ASSERT_TRUE(pollUntil(
      *c, gc, [&](auto& g) { return countNotice(g, pn::Notice::PlayerDestroyed, b2) == 1; }));
  ASSERT_TRUE(pollUntil(
      *a, ga, [&](auto& g) { return countNotice(g, pn::Notice::PlayerDestroyed, b2) == 1; }));
  // This must follow the wait for c's notice: only then does c know that b2 is gone.
  EXPECT_FALSE(c->send(c1, b2, true, "gone", 4));
  pn::PlayerId b3 = b->createPlayer("bert");
  // The destroyed b2 stays in the maximum, so giving its id out again would fail the test.
  EXPECT_GT(b3, std::max({a1, b1, b2, c1})) << "ids are not reused";

  pn::Stats st = a->stats();
  EXPECT_EQ(st.malformed + st.spoofed + st.refused, 0u);
}

// Here b joins before c, which makes it the earliest member left once a closes. The order of the
// two joins therefore decides which session has to become host.
TEST(Session, HostLeavingHandsTheSessionToTheEarliestMember) {
  std::string name = uniqueName("migrate");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  auto b = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(b);
  auto c = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(c);
  pn::PlayerId a1 = a->createPlayer("a"), b1 = b->createPlayer("b"), c1 = c->createPlayer("c");
  std::vector<Msg> gb, gc;
  // Each of the two hears of the other's player and of a1, hence two. Both must know a1 before a
  // leaves, or its removal could not be followed.
  ASSERT_TRUE(
      pollUntil(*b, gb, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated) == 2; }));
  ASSERT_TRUE(
      pollUntil(*c, gc, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated) == 2; }));

  a->close();
  ASSERT_TRUE(
      pollUntil(*b, gb, [&](auto& g) { return countNotice(g, pn::Notice::BecameHost) == 1; }));
  ASSERT_TRUE(pollUntil(
      *c, gc, [&](auto& g) { return countNotice(g, pn::Notice::PlayerDestroyed, a1) == 1; }));
  // There is no further polling here: by the time b has been told it is host, a1's removal must
  // have arrived as well.
  EXPECT_EQ(countNotice(gb, pn::Notice::PlayerDestroyed, a1), 1u);
  EXPECT_EQ(countNotice(gc, pn::Notice::BecameHost), 0u);
  EXPECT_EQ(countNotice(gb, pn::Notice::SessionLost) + countNotice(gc, pn::Notice::SessionLost),
            0u);
  EXPECT_TRUE(b->isHost());

  // The session goes on: messages flow, and the new host admits a newcomer and gives ids.
  ASSERT_TRUE(c->send(c1, b1, true, "still here", 10));
  ASSERT_TRUE(pollUntil(*b, gb, [&](auto& g) { return countData(g, "still here") == 1; }));
  // With a closed, this search and join can only be served by the members that remain.
  auto d = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(d);
  pn::PlayerId d1 = d->createPlayer("d");
  EXPECT_NE(d1, 0u);
  EXPECT_NE(d1, a1);
  // Once c knows d1, the broadcast below must reach c as well as the new host.
  ASSERT_TRUE(pollUntil(
      *c, gc, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated, d1) == 1; }));
  ASSERT_TRUE(d->send(d1, 0, true, "hello all", 9));
  ASSERT_TRUE(pollUntil(*c, gc, [&](auto& g) { return countData(g, "hello all") == 1; }));
  ASSERT_TRUE(pollUntil(*b, gb, [&](auto& g) { return countData(g, "hello all") == 1; }));
}

// Here the session that remains is the host itself: when its only peer closes, it too is told that
// the session is lost.
TEST(Session, LastPeerGoneLosesTheSession) {
  std::string name = uniqueName("lost");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  auto b = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(b);
  pn::PlayerId b1 = b->createPlayer("b");
  std::vector<Msg> ga;
  ASSERT_TRUE(pollUntil(
      *a, ga, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated, b1) == 1; }));
  b->close();
  ASSERT_TRUE(
      pollUntil(*a, ga, [&](auto& g) { return countNotice(g, pn::Notice::SessionLost) == 1; }));
  // The player notice comes before the loss.
  auto destroyed = std::find_if(ga.begin(), ga.end(), [](const Msg& m) {
    return m.system && m.notice == pn::Notice::PlayerDestroyed;
  });
  auto lost = std::find_if(ga.begin(), ga.end(), [](const Msg& m) {
    return m.system && m.notice == pn::Notice::SessionLost;
  });
  // The positions in ga give the order of arrival. Had no PlayerDestroyed come, find_if would
  // return the end, which is not before the loss, so the check would fail then too.
  EXPECT_LT(destroyed - ga.begin(), lost - ga.begin());
  // A closed object can still be called: creating a player gives 0, and receiving reports Failed.
  EXPECT_EQ(b->createPlayer("after close"), 0u);
  pn::Received r;
  char buf[4];
  EXPECT_EQ(b->receive(r, buf, sizeof buf), pn::RecvResult::Failed);
}

TEST(Session, AHostRefusesAnotherInstance) {
  std::string name = uniqueName("vanish");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  auto b = pn::createSession(loopbackSettings());
  ASSERT_TRUE(b->initializeConnection("127.0.0.1:" + std::to_string(a->port())));
  std::vector<pn::SessionInfo> found;
  ASSERT_TRUE(b->enumSessions(found));
  ASSERT_EQ(found.size(), 1u);
  // The close has to come first, so that the port is free for the second hosting.
  a->close();
  // A session hosted again on that port is another instance: the host refuses the old id.
  auto again = hostSession(name);
  ASSERT_TRUE(again);
  // The join below goes to the port b found earlier. If the new session sat elsewhere, the join
  // would fail for want of a host and show nothing about the instance check.
  ASSERT_EQ(again->port(), basePort());
  EXPECT_FALSE(b->openJoin(found[0].instance));
  std::vector<Msg> got;
  // The refused join must not have left any message with the host, such as a notice of a player.
  drain(*again, got);
  EXPECT_TRUE(got.empty());
}

}  // namespace
