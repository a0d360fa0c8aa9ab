// Session figures on loopback: the round trip of a guaranteed 64-byte message between two
// machines (sent, answered, answer received), through the session service and through the
// multiplayer commands' NetGame, and how many guaranteed messages a machine receives per
// second when another sends them as fast as the link takes them; 1 MB guaranteed messages per
// second, within the credit the receiving program gives back; how long a join takes while
// another loopback address floods the host with link requests. Yardstick: a UDP datagram's
// round trip over loopback with plain sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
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
void BM_SessionMegabyteMessages(benchmark::State& state) {
  Pair p;
  if (!p.a || !p.b) return state.SkipWithError("no session on loopback");
  std::string block(1 << 20, 'm');
  std::vector<char> buf(block.size());
  for (auto _ : state) {
    std::thread sender([&] {
      for (int64_t i = 0; i < state.range(0); ++i)
        p.b->send(p.b1, p.a1, true, block.data(), block.size());
    });
    for (int64_t i = 0; i < state.range(0); ++i) awaitData(*p.a, buf);
    sender.join();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_SessionMegabyteMessages)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// The transport's request for a new link, as a flooder writes it by hand (never answered).
std::vector<uint8_t> linkRequest(uint32_t connectId) {
  std::vector<uint8_t> d(52, 0);
  d[0] = 0x8f;  // no peer yet, with a send time
  d[1] = 0xff;
  d[4] = 0x82;  // connect, to be acknowledged
  d[5] = 0xff;
  d[7] = 1;
  d[10] = d[11] = 0xff;        // session ids: any
  d[14] = 0x05, d[15] = 0x78;  // mtu 1400
  d[17] = 0x01;                // window 65536
  d[23] = 2;                   // channels
  d[34] = 0x13, d[35] = 0x88;  // throttle interval 5000
  d[39] = 2, d[43] = 2;        // acceleration, deceleration
  std::memcpy(&d[44], &connectId, 4);
  return d;
}

void BM_JoinDuringConnectFlood(benchmark::State& state) {
  std::string name = uniqueName("flooded");
  auto a = hostSession(name);
  if (!a) return state.SkipWithError("no session on loopback");
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
    return state.SkipWithError("cannot bind 127.0.0.2");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(a->port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    for (uint32_t id = 1; !stop; ++id) {  // about 1,000 requests a second
      std::vector<uint8_t> d = linkRequest(id);
      sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::string address = "127.0.0.1:" + std::to_string(a->port());
  for (auto _ : state) {
    auto b = joinSession(name, address);
    if (!b) {
      state.SkipWithError("the join failed during the flood");
      break;
    }
  }
  stop = true;
  flood.join();
  close(fd);
  state.counters["unfinished"] = static_cast<double>(a->stats().unfinished);
}
BENCHMARK(BM_JoinDuringConnectFlood)->UseRealTime()->Unit(benchmark::kMillisecond);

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
