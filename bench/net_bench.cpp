// Session figures on loopback: the round trip of a guaranteed 64-byte message between two
// machines (sent, answered, answer received), through the session service and through the
// multiplayer commands' NetGame, and how many guaranteed messages a machine receives per
// second when another sends them as fast as the link takes them. Yardstick: a UDP datagram's
// round trip over loopback with plain sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "multiplayer/net_game.h"
#include "multiplayer/net_support.h"

namespace {

using namespace kxtest::net;

struct Pair {
  std::unique_ptr<pn::Session> a, b;
  pn::PlayerId a1 = 0, b1 = 0;
  Pair() {
    std::string name = uniqueName("bench");
    a = hostSession(name);
    b = a ? joinSession(name, "127.0.0.1") : nullptr;
    if (!a || !b) return;
    a1 = a->createPlayer("a");
    b1 = b->createPlayer("b");
    std::vector<Msg> got;
    pollUntil(*a, got, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated, b1) == 1; });
  }
};

// Spins on receive until a data message arrives.
void awaitData(pn::Session& s, std::vector<char>& buf) {
  for (;;) {
    pn::Received r;
    if (s.receive(r, buf.data(), buf.size()) == pn::RecvResult::Ok && r.from != 0) return;
    std::this_thread::yield();  // as a program polling would: the service threads need the CPU
  }
}

void BM_SessionRoundTrip64(benchmark::State& state) {
  Pair p;
  if (!p.b1) {
    state.SkipWithError("no session");
    return;
  }
  std::string msg(64, 'r');
  std::vector<char> buf(256);
  for (auto _ : state) {
    p.a->send(p.a1, p.b1, true, msg.data(), msg.size());
    awaitData(*p.b, buf);
    p.b->send(p.b1, p.a1, true, msg.data(), msg.size());
    awaitData(*p.a, buf);
  }
}
BENCHMARK(BM_SessionRoundTrip64)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_NetGameRoundTrip64(benchmark::State& state) {
  std::string name = uniqueName("bench-game");
  kx::NetGame a(loopbackSettings()), b(loopbackSettings());
  if (a.hostNetGame(name) != 2 || b.joinNetGame(name, "127.0.0.1") != 1) {
    state.SkipWithError("no session");
    return;
  }
  int32_t a1 = a.createNetPlayer("a"), b1 = b.createNetPlayer("b");
  while (!(b.recvNetMsg() && b.msgType() == 100)) {
  }
  while (!(a.recvNetMsg() && a.msgType() == 100)) {
  }
  std::string msg(64 - kx::kUserHeaderSize, 'r');  // a 64-byte block
  for (auto _ : state) {
    a.sendNetMsg(1, msg, a1, b1, 1);
    while (!b.recvNetMsg()) std::this_thread::yield();
    b.sendNetMsg(1, msg, b1, a1, 1);
    while (!a.recvNetMsg()) std::this_thread::yield();
  }
}
BENCHMARK(BM_NetGameRoundTrip64)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SessionReceiveRate(benchmark::State& state) {
  Pair p;
  if (!p.b1) {
    state.SkipWithError("no session");
    return;
  }
  const int batch = static_cast<int>(state.range(0));
  std::string msg(64, 'm');
  std::vector<char> buf(256);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) p.a->send(p.a1, p.b1, true, msg.data(), msg.size());
    for (int i = 0; i < batch; ++i) awaitData(*p.b, buf);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SessionReceiveRate)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Yardstick: one UDP datagram of 64 bytes there and back between two plain sockets.
void BM_UdpRoundTrip64(benchmark::State& state) {
  int s1 = socket(AF_INET, SOCK_DGRAM, 0), s2 = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{}, b{};
  a.sin_family = b.sin_family = AF_INET;
  a.sin_addr.s_addr = b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s1, reinterpret_cast<sockaddr*>(&a), sizeof a);
  bind(s2, reinterpret_cast<sockaddr*>(&b), sizeof b);
  socklen_t len = sizeof a;
  getsockname(s1, reinterpret_cast<sockaddr*>(&a), &len);
  len = sizeof b;
  getsockname(s2, reinterpret_cast<sockaddr*>(&b), &len);
  char msg[64] = {};
  for (auto _ : state) {
    sendto(s1, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&b), sizeof b);
    recv(s2, msg, sizeof msg, 0);
    sendto(s2, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    recv(s1, msg, sizeof msg, 0);
  }
  close(s1);
  close(s2);
}
BENCHMARK(BM_UdpRoundTrip64)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
