// A member that sends far more than the program reads: what the host holds for its program
// stays within the bound (the sender's link is no longer read, so the transport holds the
// sender back), and once the program reads, every guaranteed message arrives, in order, and
// the link is still there. KX_NET_FLOOD_MB sets how much the member sends (48 MB in the
// suite; 700 by hand), KX_NET_FLOOD_IDLE_MS how long the program does not read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "multiplayer/net_support.h"

namespace {

using namespace kxtest::net;
using Clock = std::chrono::steady_clock;

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// The member, in a process of its own (with the host's settings: its ports are the host's): joins,
// sends `count` numbered 1 MB guaranteed messages to the host's player and a few plain ones between
// them, says so on `done`, then stays until the pipe `stay` closes.
[[noreturn]] void member(const std::string& name, const pn::Settings& settings, int count, int done,
                         int stay) {
  auto b = joinSession(name, "127.0.0.1", settings);
  if (!b) _exit(2);
  pn::PlayerId b1 = b->createPlayer("flood");
  pn::PlayerId a1 = 0;
  for (int i = 0; i < 500 && a1 == 0; ++i) {
    b->enumPlayers([&](const pn::PlayerInfo& p) {
      if (!p.local) a1 = p.id;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (b1 == 0 || a1 == 0) _exit(3);
  std::string block(1 << 20, '.');
  for (int i = 0; i < count; ++i) {
    std::snprintf(block.data(), 16, "%08d", i);
    if (!b->send(b1, a1, true, block.data(), block.size())) _exit(4);
    std::string plain = "plain " + std::to_string(i);
    b->send(b1, a1, false, plain.data(), plain.size());
  }
  char c = 1;
  if (write(done, &c, 1) != 1) _exit(5);
  if (read(stay, &c, 1) == 1) b->send(b1, a1, true, "bye", 3);
  while (read(stay, &c, 1) > 0) {
  }
  _exit(0);
}

TEST(NetHeldBack, AFloodingMemberIsHeldBackAndEverythingGuaranteedArrivesInOrder) {
  int megabytes = envNumber("KX_NET_FLOOD_MB", 48);
  int idleMs = envNumber("KX_NET_FLOOD_IDLE_MS", 3000);
  std::string name = uniqueName("flood");
  pn::Settings settings = loopbackSettings();
  // The member's process is forked while this one has no other thread yet (a fork taken beside
  // the session's service thread may inherit a lock that thread held); it waits for `go`.
  int done[2], stay[2], go[2];
  ASSERT_EQ(pipe(done), 0);
  ASSERT_EQ(pipe(stay), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(done[0]);
    close(stay[1]);
    close(go[1]);
    char ready;
    if (read(go[0], &ready, 1) != 1) _exit(6);
    member(name, settings, megabytes, done[1], stay[0]);
  }
  close(done[1]);
  close(stay[0]);
  close(go[0]);
  auto a = hostSession(name, settings);
  ASSERT_TRUE(a);
  pn::PlayerId a1 = a->createPlayer("reader");
  ASSERT_NE(a1, 0u);
  const char ready = 1;
  ASSERT_EQ(write(go[1], &ready, 1), 1);
  close(go[1]);
  long rssBefore = statusKb("VmRSS:");
  char c;
  if (read(done[0], &c, 1) != 1) {
    int status = 0;
    waitpid(child, &status, 0);
    FAIL() << "the member process did not get to send: status " << status;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));  // the program reads nothing
  pn::Stats held = a->stats();
  long rssIdle = statusKb("VmHWM:");

  auto start = Clock::now();
  std::vector<char> buf(1 << 20);
  int next = 0, plain = 0, joined = 0;
  bool bye = false, askedBye = false;
  std::string fault;
  for (int i = 0; i < 60000 && !bye && fault.empty(); ++i) {
    pn::Received r;
    pn::RecvResult res = a->receive(r, buf.data(), buf.size());
    if (res == pn::RecvResult::NoMessage) {
      if (next == megabytes && !askedBye) {
        c = 0;
        askedBye = write(stay[1], &c, 1) == 1;  // the member may say goodbye now
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    ASSERT_EQ(res, pn::RecvResult::Ok);
    i = 0;
    if (r.from == 0) {
      joined += r.notice == pn::Notice::PlayerCreated;
      if (r.notice == pn::Notice::PlayerDestroyed) fault = "the member's player went";
      continue;
    }
    std::string text(buf.data(), r.size);
    if (text == "bye") {
      bye = true;
    } else if (text.rfind("plain ", 0) == 0) {
      ++plain;
    } else if (r.size != (1u << 20) || std::atoi(text.substr(0, 8).c_str()) != next) {
      fault = "expected message " + std::to_string(next) + ", got " + text.substr(0, 8);
    } else {
      ++next;
    }
  }
  double readSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(stay[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(fault.empty()) << fault;
  EXPECT_EQ(next, megabytes) << "every guaranteed message, in order";
  EXPECT_TRUE(bye) << "the link is still there afterwards";
  EXPECT_EQ(joined, 1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "member status " << status;
  // Held for the program: at most the bound and one message from each link past it.
  EXPECT_LE(held.heldPeak, settings.heldBytes + (1u << 20) + 128);
  EXPECT_GT(held.heldBytes, 0u);
  std::printf(
      "%d MB sent, not read for %d ms: %.1f MB held at most, %llu plain dropped, "
      "host RSS %ld -> peak %ld KB; %d plain read; all read in %.1f s\n",
      megabytes, idleMs, held.heldPeak / 1048576.0,
      static_cast<unsigned long long>(a->stats().dropped), rssBefore, rssIdle, plain, readSeconds);
}

}  // namespace
