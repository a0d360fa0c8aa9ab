// Load on loopback: eight machines with four players each send numbered guaranteed messages to
// all while one machine leaves and another joins. Between every sender and every receiver the
// numbers arrive without gap, repeat or reorder, and the machines that stay get everything.
// KX_NET_LOAD_SECONDS sets the duration (a few seconds in the suite; a minute by hand).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "multiplayer/net_support.h"

namespace {

using namespace kxtest::net;
using Clock = std::chrono::steady_clock;

// One loop drives all the machines: each pass lets every machine with players send a round, then
// drains every open session. A message's text carries its sender's id and a counter, so receiveAll
// can check the order from the text alone, and it collects breaks in faults instead of failing at
// once. The counters meet at the end: sent holds the next number to go out, lastSeen the last one
// heard. After the timed part nothing more is sent, and the machines that stay are drained until
// the two agree.
struct Machine {
  std::unique_ptr<pn::Session> session;
  std::vector<pn::PlayerId> players;
  std::map<pn::PlayerId, uint32_t> sent;     // next number per local player
  std::map<pn::PlayerId, int64_t> lastSeen;  // last number heard per remote player
  uint64_t received = 0;
  bool late = false;  // joined while messages flowed: hears each sender from some number on
  std::vector<std::string> faults;
};

void receiveAll(Machine& m) {
  std::vector<char> buf(256);
  for (;;) {
    pn::Received r;
    pn::RecvResult res = m.session->receive(r, buf.data(), buf.size());
    // r.size then holds the size needed, and the loop asks again for the same message with a
    // larger buffer.
    if (res == pn::RecvResult::BufferTooSmall) {
      buf.resize(r.size);
      continue;
    }
    if (res != pn::RecvResult::Ok) return;
    // What comes from 0 is no player's message and has no "id:number" text to parse.
    if (r.from == 0) continue;
    std::string text(buf.data(), r.size);
    size_t colon = text.find(':');
    uint32_t from = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    int64_t seq = std::strtoll(text.c_str() + colon + 1, nullptr, 10);
    if (from != r.from) m.faults.push_back("sender " + std::to_string(r.from) + " wrote " + text);
    auto last = m.lastSeen.find(from);
    // One test catches gaps, repeats and reordering: after 5 only 6 passes, while 4, 5 and 7 are
    // each recorded.
    if (last != m.lastSeen.end() && seq != last->second + 1)
      m.faults.push_back("from " + std::to_string(from) + ": " + std::to_string(seq) + " after " +
                         std::to_string(last->second));
    // A machine there from the start must hear number 0 first. A late one may begin anywhere, but
    // the test above binds it from its second message on.
    if (last == m.lastSeen.end() && !m.late && seq != 0)
      m.faults.push_back("from " + std::to_string(from) + ": first heard " + std::to_string(seq));
    m.lastSeen[from] = seq;
    ++m.received;
  }
}

void makePlayers(Machine& m, int index) {
  for (int p = 0; p < 4; ++p) {
    pn::PlayerId id =
        m.session->createPlayer("m" + std::to_string(index) + "p" + std::to_string(p));
    ASSERT_NE(id, 0u);
    m.players.push_back(id);
    m.sent[id] = 0;
  }
}

void sendRound(Machine& m) {
  for (pn::PlayerId id : m.players) {
    std::string text = std::to_string(id) + ":" + std::to_string(m.sent[id]);
    // Pads to 64 bytes; strtoll stops at the first dot, so the padding does not change the number
    // read back.
    text.resize(64, '.');
    // The number moves on only when the send is accepted, so a refused message is tried again
    // under the same number and leaves no gap.
    if (m.session->send(id, 0, true, text.data(), text.size())) ++m.sent[id];
  }
}

TEST(NetLoad, EightMachinesExchangeGuaranteedMessagesWhileOneLeavesAndOneJoins) {
  double seconds = 3;
  if (const char* s = std::getenv("KX_NET_LOAD_SECONDS")) seconds = std::atof(s);
  std::string name = uniqueName("load");
  pn::Settings settings = loopbackSettings();
  // The ninth slot has no session until half time, which is why the loops below test session
  // first.
  std::vector<Machine> machines(9);
  machines[0].session = hostSession(name, settings);
  ASSERT_TRUE(machines[0].session);
  for (int i = 1; i < 8; ++i) {
    machines[i].session = joinSession(name, "127.0.0.1", settings);
    ASSERT_TRUE(machines[i].session) << "machine " << i;
  }
  for (int i = 0; i < 8; ++i) makePlayers(machines[i], i);
  // Everyone knows all 32 players before the first message.
  for (int i = 0; i < 8; ++i) {
    std::vector<Msg> got;
    // Seven other machines with four players each make 28 notices.
    ASSERT_TRUE(pollUntil(*machines[i].session, got,
                          [](auto& g) { return countNotice(g, pn::Notice::PlayerCreated) == 28; }))
        << "machine " << i;
  }

  auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  bool changed = false;
  while (elapsed() < seconds) {
    if (!changed && elapsed() > seconds / 2) {
      changed = true;
      machines[7].session->close();  // leaves
      // Without players the closed machine is passed over by sendRound.
      machines[7].players.clear();
      machines[8].session = joinSession(name, "127.0.0.1", settings);
      ASSERT_TRUE(machines[8].session);
      // Must be set before the first receiveAll, or a first number above 0 would count as a fault.
      machines[8].late = true;
      makePlayers(machines[8], 8);
    }
    for (Machine& m : machines)
      if (m.session && !m.players.empty()) sendRound(m);
    for (Machine& m : machines)
      if (m.session) receiveAll(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Let the last messages land.
  std::vector<size_t> staying = {0, 1, 2, 3, 4, 5, 6, 8};
  auto complete = [&] {
    for (size_t r : staying)
      for (size_t s : staying) {
        if (r == s) continue;
        for (pn::PlayerId id : machines[s].players) {
          auto last = machines[r].lastSeen.find(id);
          // After ten messages, numbered 0 to 9, sent is 10 and lastSeen must be 9; a player never
          // heard also counts as incomplete.
          if (last == machines[r].lastSeen.end() || last->second + 1 != machines[s].sent[id])
            return false;
        }
      }
    return true;
  };
  // Allows at least 10 seconds (2000 waits of 5 ms) before giving up.
  for (int i = 0; i < 2000 && !complete(); ++i) {
    for (size_t r : staying) receiveAll(machines[r]);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  uint64_t total = 0;
  for (size_t r : staying) {
    total += machines[r].received;
    // The message after the macro is evaluated only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(machines[r].faults.empty())
        << "machine " << r << ": " << machines[r].faults.front();
  }
  EXPECT_TRUE(complete()) << "every guaranteed message reached every machine that stayed";
  std::printf("%llu messages received in %.1f s\n", static_cast<unsigned long long>(total),
              seconds);
}

}  // namespace
