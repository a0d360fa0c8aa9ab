// Hostile peers on loopback that send well-formed traffic: a flood of link requests, a member
// that floods a program not reading and ignores the credit it is given, a member asking for
// thousands of players, packets with a guessed link secret (and, where the machine allows raw
// sockets, datagrams forged in another member's name), and a fake host whose Welcome lists
// members to contact. Each is refused or bounded, and honest peers go on being served.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "multiplayer/net_support.h"
#include "platform/net/protocol.h"

namespace {

using namespace kxtest::net;
namespace proto = kx::platform::net::protocol;
using Clock = std::chrono::steady_clock;

// A plain UDP socket bound to a loopback address, for datagrams written by hand.
class Datagrams {
 public:
  explicit Datagrams(const char* ip, uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_pton(AF_INET, ip, &at.sin_addr);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    socklen_t len = sizeof at;
    if (ok_) getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
  }
  ~Datagrams() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  void sendTo(uint16_t port, const void* data, size_t size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // The next datagram waiting, or an empty vector.
  std::vector<uint8_t> next() {
    std::vector<uint8_t> in(2048);
    ssize_t n = recv(fd_, in.data(), in.size(), 0);
    in.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return in;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  uint16_t port_ = 0;
};

// The transport's request for a new link, as its first datagram carries it.
std::vector<uint8_t> connectRequest(uint16_t outgoingPeer, uint32_t connectId) {
  struct ENET_PACKED {
    ENetProtocolHeader header;
    ENetProtocolConnect connect;
  } d{};
  d.header.peerID = ENET_HOST_TO_NET_16(static_cast<uint16_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                                        ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
  d.connect.header.command =
      static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_CONNECT) | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
  d.connect.header.channelID = 0xff;
  d.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
  d.connect.outgoingPeerID = ENET_HOST_TO_NET_16(outgoingPeer);
  d.connect.incomingSessionID = d.connect.outgoingSessionID = 0xff;
  d.connect.mtu = ENET_HOST_TO_NET_32(ENET_HOST_DEFAULT_MTU);
  d.connect.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
  d.connect.channelCount = ENET_HOST_TO_NET_32(2);
  d.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
  d.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
  d.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
  d.connect.connectID = connectId;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&d);
  return {p, p + sizeof d};
}

// The link requests a reply datagram accepts (by their connect ids).
void acceptedRequests(const std::vector<uint8_t>& in, std::set<uint32_t>& into) {
  if (in.size() < 2) return;
  uint16_t head = static_cast<uint16_t>(in[0] << 8 | in[1]);
  size_t at = (head & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  while (at < in.size()) {
    uint8_t command = in[at] & ENET_PROTOCOL_COMMAND_MASK;
    if (command == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) {
      at += sizeof(ENetProtocolAcknowledge);
    } else if (command == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT &&
               at + sizeof(ENetProtocolVerifyConnect) <= in.size()) {
      ENetProtocolVerifyConnect v;
      std::memcpy(&v, &in[at], sizeof v);
      into.insert(v.connectID);
      at += sizeof v;
    } else {
      return;
    }
  }
}

// A peer that speaks the session protocol itself over ENet, from a loopback address.
class Rogue {
 public:
  explicit Rogue(const char* ip = "127.0.0.1", size_t links = 4) {
    enet_initialize();
    ENetAddress at{};
    enet_address_set_host_ip(&at, ip);
    at.port = 0;
    host_ = enet_host_create(&at, links, 2, 0, 0);
    if (host_) host_->maximumPacketSize = proto::kMaxPacketSize;
  }
  ~Rogue() {
    if (host_) enet_host_destroy(host_);
  }
  ENetHost* host() { return host_; }
  ENetPeer* connect(uint16_t port) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    ENetPeer* peer = enet_host_connect(host_, &a, 2, 0);
    ENetEvent ev;
    for (int i = 0; i < 500; ++i)
      if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) return peer;
    return nullptr;
  }
  void send(ENetPeer* peer, proto::Packet p, bool reliable = true) {
    if (p.secret == 0) p.secret = secret;
    std::vector<uint8_t> bytes = proto::encode(p);
    enet_peer_send(
        peer, reliable ? 0 : 1,
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
    enet_host_flush(host_);
  }
  // The next packet that decodes, within about five seconds.
  bool next(proto::Packet& p, std::vector<uint8_t>& keep) {
    ENetEvent ev;
    for (int i = 0; i < 500; ++i) {
      if (enet_host_service(host_, &ev, 10) <= 0 || ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
      keep.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
      enet_packet_destroy(ev.packet);
      if (proto::decode(keep.data(), keep.size(), p)) return true;
    }
    return false;
  }
  // Joins the session at port: a Hello, then its Welcome; the Welcome is kept in welcome.
  ENetPeer* join(uint16_t port, uint64_t instance) {
    ENetPeer* peer = connect(port);
    if (!peer) return nullptr;
    proto::Packet hello;
    hello.kind = proto::Kind::Hello;
    hello.instance = instance;
    send(peer, hello);
    while (next(welcome, welcomeBytes))
      if (welcome.kind == proto::Kind::Welcome) return peer;
    return nullptr;
  }
  void pump(int ms) {
    ENetEvent ev;
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
      if (enet_host_service(host_, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(ev.packet);
  }

  uint64_t secret = 0x0123456789abcdefull;
  proto::Packet welcome;
  std::vector<uint8_t> welcomeBytes;

 private:
  ENetHost* host_ = nullptr;
};

uint64_t instanceAt(uint16_t port) {
  auto probe = pn::createSession(loopbackSettings());
  std::vector<pn::SessionInfo> found;
  if (!probe->initializeConnection("127.0.0.1:" + std::to_string(port)) ||
      !probe->enumSessions(found) || found.size() != 1)
    return 0;
  return found[0].instance;
}

proto::Packet data(uint32_t from, uint32_t to, const std::string& text) {
  proto::Packet p;
  p.kind = proto::Kind::Data;
  p.from = from;
  p.to = to;
  p.data = reinterpret_cast<const uint8_t*>(text.data());
  p.dataSize = text.size();
  return p;
}

// Asks the host for a player over the rogue's link; its id, or 0 when refused.
uint32_t askPlayer(Rogue& rogue, ENetPeer* peer, uint32_t request, const std::string& name) {
  proto::Packet ask;
  ask.kind = proto::Kind::CreatePlayer;
  ask.request = request;
  ask.name = name;
  rogue.send(peer, ask);
  proto::Packet p;
  std::vector<uint8_t> keep;
  while (rogue.next(p, keep)) {
    if (p.kind == proto::Kind::PlayerAdded && p.request == request) return p.player;
    if (p.kind == proto::Kind::PlayerRefused && p.request == request) return 0;
  }
  return 0;
}

TEST(HostilePeer, AFloodOfLinkRequestsLeavesRoomForAnHonestJoiner) {
  std::string name = uniqueName("flood");
  pn::Settings settings = loopbackSettings();
  settings.handshakeMs = 600;
  auto a = hostSession(name, settings);
  ASSERT_TRUE(a);
  uint16_t port = a->port();

  // One attacker writes link requests by hand and never answers; another completes the
  // transport's handshake for every link it can get and then says nothing.
  Datagrams raw("127.0.0.2");
  ASSERT_TRUE(raw.ok());
  Rogue silent("127.0.0.3", 64);
  ASSERT_TRUE(silent.host());
  std::set<uint32_t> burstAccepted, accepted;
  uint32_t id = 1;
  for (uint16_t i = 0; i < 64; ++i, ++id) {
    std::vector<uint8_t> req = connectRequest(i, id);
    raw.sendTo(port, req.data(), req.size());
  }
  for (int i = 0; i < 64; ++i) {
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    enet_host_connect(silent.host(), &to, 2, 0);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> silentMost{0}, silentDropped{0};
  std::thread flood([&] {
    std::set<ENetPeer*> linked;
    auto burstEnd = Clock::now() + std::chrono::milliseconds(200);
    auto nextRequest = Clock::now();
    while (!stop) {
      for (std::vector<uint8_t> in = raw.next(); !in.empty(); in = raw.next())
        acceptedRequests(in, Clock::now() < burstEnd ? burstAccepted : accepted);
      if (Clock::now() >= burstEnd && Clock::now() >= nextRequest) {  // 32 a second
        std::vector<uint8_t> req = connectRequest(static_cast<uint16_t>(id % 64), id);
        ++id;
        raw.sendTo(port, req.data(), req.size());
        nextRequest += std::chrono::milliseconds(31);
      }
      ENetEvent ev;
      while (enet_host_service(silent.host(), &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
          linked.insert(ev.peer);
          silentMost = std::max(silentMost.load(), static_cast<int>(linked.size()));
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
          silentDropped += static_cast<int>(linked.erase(ev.peer));
          ENetAddress to{};
          enet_address_set_host_ip(&to, "127.0.0.1");
          to.port = port;
          enet_host_connect(silent.host(), &to, 2, 0);  // and again
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(ev.packet);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  auto start = Clock::now();
  auto b = joinSession(name, "127.0.0.1:" + std::to_string(port), settings);
  double joinSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(b) << "an honest joiner gets in while the flood goes on";
  pn::PlayerId b1 = b->createPlayer("honest");
  ASSERT_NE(b1, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * settings.handshakeMs));
  auto c = joinSession(name, "127.0.0.1:" + std::to_string(port), settings);
  ASSERT_TRUE(c) << "and another, later";
  stop = true;
  flood.join();

  EXPECT_LE(burstAccepted.size(), 4u) << "one address holds only a few unfinished links";
  EXPECT_GE(burstAccepted.size(), 1u);
  EXPECT_FALSE(accepted.empty()) << "links that do not finish are dropped, and slots reused";
  EXPECT_LE(silentMost.load(), 4);
  EXPECT_GE(silentDropped.load(), 1) << "a link that says nothing is dropped";
  EXPECT_GT(a->stats().unfinished, 0u);
  std::vector<Msg> got;
  EXPECT_TRUE(pollUntil(*a, got, [&](auto& g) {
    return countNotice(g, pn::Notice::PlayerCreated, b1) == 1;
  })) << "the honest member is a member";
  std::printf("honest join during the flood: %.3f s\n", joinSeconds);
}

TEST(HostilePeer, AMemberIgnoringItsCreditIsHeldBackAndLosesNothingGuaranteed) {
  std::string name = uniqueName("greedy");
  pn::Settings settings = loopbackSettings();
  settings.heldBytes = 4 << 20;
  auto a = hostSession(name, settings);
  ASSERT_TRUE(a);
  pn::PlayerId a1 = a->createPlayer("reader");
  Rogue rogue;
  ENetPeer* peer = rogue.join(a->port(), instanceAt(a->port()));
  ASSERT_TRUE(peer);
  uint32_t mine = askPlayer(rogue, peer, 1, "greedy");
  ASSERT_NE(mine, 0u);

  // 24 MB guaranteed and as many plain messages, as fast as the transport takes them, while the
  // program does not read for two seconds.
  const int count = 24;
  std::string block(1 << 20, '.');
  for (int i = 0; i < count; ++i) {
    std::snprintf(block.data(), 16, "%08d", i);
    rogue.send(peer, data(mine, a1, block));
    rogue.send(peer, data(mine, a1, "plain"), false);
  }
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    while (!stop) rogue.pump(20);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  pn::Stats idle = a->stats();

  std::vector<char> buf(1 << 20);
  int next = 0;
  std::string fault;
  for (int i = 0; i < 20000 && next < count && fault.empty(); ++i) {
    pn::Received r;
    pn::RecvResult res = a->receive(r, buf.data(), buf.size());
    if (res != pn::RecvResult::Ok) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (r.from == 0 || r.size != buf.size()) continue;
    if (std::atoi(std::string(buf.data(), 8).c_str()) != next)
      fault =
          "message " + std::string(buf.data(), 8) + " where " + std::to_string(next) + " was due";
    ++next;
  }
  stop = true;
  pump.join();
  EXPECT_TRUE(fault.empty()) << fault;
  EXPECT_EQ(next, count) << "every guaranteed message, in order";
  EXPECT_GE(idle.heldBytes, settings.heldBytes - (1u << 20)) << "the program was sent its fill";
  EXPECT_LE(idle.heldPeak, settings.heldBytes + (1u << 20) + 128);
  EXPECT_GT(a->stats().dropped, 0u) << "plain messages go first";
}

struct PlayerCase {
  uint32_t hostLimit;
  uint32_t granted;  // of 4,000 asked for
};

TEST(HostilePeer, AMemberAskingForThousandsOfPlayersLeavesTheSessionOpen) {
  for (PlayerCase c : {PlayerCase{64, 64}, PlayerCase{5000, 4000}}) {
    SCOPED_TRACE(c.hostLimit);
    std::string name = uniqueName("crowd") + std::to_string(c.hostLimit);
    pn::Settings settings = loopbackSettings();
    settings.playersPerMachine = c.hostLimit;
    auto a = hostSession(name, settings);
    ASSERT_TRUE(a);
    ASSERT_NE(a->createPlayer("host"), 0u);
    Rogue rogue;
    ENetPeer* peer = rogue.join(a->port(), instanceAt(a->port()));
    ASSERT_TRUE(peer);
    proto::Packet ask;
    ask.kind = proto::Kind::CreatePlayer;
    for (uint32_t i = 1; i <= 4000; ++i) {
      ask.request = i;
      ask.name = std::string(254, 'n') + static_cast<char>('a' + i % 26);
      rogue.send(peer, ask);
    }
    uint32_t added = 0, refused = 0;
    proto::Packet p;
    std::vector<uint8_t> keep;
    while (added + refused < 4000 && rogue.next(p, keep)) {
      added += p.kind == proto::Kind::PlayerAdded;
      refused += p.kind == proto::Kind::PlayerRefused;
    }
    EXPECT_EQ(added, c.granted);
    EXPECT_EQ(refused, 4000 - c.granted);

    pn::Settings joiner = loopbackSettings();
    joiner.playersPerMachine = 2;
    joiner.connectWaitMs = 1500;  // the rogue, listed as a member, never answers a link
    auto b = joinSession(name, "127.0.0.1:" + std::to_string(a->port()), joiner);
    ASSERT_TRUE(b) << "the session is still open to a new joiner";
    size_t seen = 0;
    b->enumPlayers([&](const pn::PlayerInfo& pl) { seen += pl.name.size() == 255; });
    EXPECT_EQ(seen, c.granted) << "the joiner knows every player";
    EXPECT_NE(b->createPlayer("one"), 0u);
    EXPECT_NE(b->createPlayer("two"), 0u);
    EXPECT_EQ(b->createPlayer("three"), 0u) << "no machine has more than its bound";
  }
}

TEST(HostilePeer, PacketsWithAGuessedSecretAreDroppedAndCounted) {
  std::string name = uniqueName("guess");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  pn::PlayerId a1 = a->createPlayer("a1");
  Rogue rogue;
  ENetPeer* peer = rogue.join(a->port(), instanceAt(a->port()));
  ASSERT_TRUE(peer);
  uint32_t mine = askPlayer(rogue, peer, 1, "mine");
  ASSERT_NE(mine, 0u);
  // Over the rogue's own link, but with other secrets: as a forger who guessed would send.
  for (uint64_t guess : {rogue.secret + 1, rogue.secret ^ (uint64_t{1} << 63), uint64_t{0}}) {
    const std::string text = "guessed";
    proto::Packet p = data(mine, a1, text);
    p.secret = guess;
    if (guess == 0) {
      std::vector<uint8_t> bytes = proto::encode(p);  // encode keeps a secret of 0
      enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), 1));
    } else {
      rogue.send(peer, p);
    }
    proto::Packet remove;
    remove.kind = proto::Kind::PlayerRemoved;
    remove.player = mine;
    remove.secret = guess ? guess : 1;
    rogue.send(peer, remove);
  }
  rogue.send(peer, data(mine, a1, "honest"));
  std::vector<Msg> got;
  ASSERT_TRUE(pollUntil(*a, got, [](auto& g) { return countData(g, "honest") == 1; }));
  EXPECT_EQ(countData(got, "guessed"), 0u);
  EXPECT_EQ(countNotice(got, pn::Notice::PlayerDestroyed, mine), 0u);
  EXPECT_EQ(a->stats().forged, 6u);
}

TEST(HostilePeer, AnAskerOfAnotherVersionIsToldWhy) {
  auto a = hostSession(uniqueName("version"));
  ASSERT_TRUE(a);
  uint64_t instance = instanceAt(a->port());
  for (uint32_t version : {proto::kVersion - 1, proto::kVersion + 1}) {
    SCOPED_TRACE(version);
    Rogue rogue;
    ENetPeer* peer = rogue.connect(a->port());
    ASSERT_TRUE(peer);
    // A Hello as any version writes it: the kind, the version, then what that version has.
    std::vector<uint8_t> hello = {static_cast<uint8_t>(proto::Kind::Hello)};
    for (int i = 0; i < 4; ++i) hello.push_back(static_cast<uint8_t>(version >> (8 * i)));
    for (int i = 0; i < 8; ++i) hello.push_back(static_cast<uint8_t>(instance >> (8 * i)));
    enet_peer_send(peer, 0, enet_packet_create(hello.data(), hello.size(), 1));
    proto::Packet p;
    std::vector<uint8_t> keep;
    ASSERT_TRUE(rogue.next(p, keep));
    EXPECT_EQ(keep, (std::vector<uint8_t>{static_cast<uint8_t>(proto::Kind::Refuse),
                                          proto::kRefusedVersion}));
  }
}

// A UDP datagram with a source address of the caller's choosing, through a raw socket.
bool sendForged(int raw, uint16_t fromPort, uint16_t toPort, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> d(sizeof(iphdr) + sizeof(udphdr) + body.size());
  auto* ip = reinterpret_cast<iphdr*>(d.data());
  ip->version = 4;
  ip->ihl = 5;
  ip->ttl = 64;
  ip->protocol = IPPROTO_UDP;
  ip->tot_len = htons(static_cast<uint16_t>(d.size()));
  ip->saddr = ip->daddr = htonl(INADDR_LOOPBACK);
  auto* udp = reinterpret_cast<udphdr*>(d.data() + sizeof(iphdr));
  udp->source = htons(fromPort);
  udp->dest = htons(toPort);
  udp->len = htons(static_cast<uint16_t>(sizeof(udphdr) + body.size()));
  std::memcpy(d.data() + sizeof(iphdr) + sizeof(udphdr), body.data(), body.size());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sendto(raw, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0;
}

TEST(HostilePeer, DatagramsForgedInAMembersNameAreDroppedAndCounted) {
  int raw = geteuid() == 0 ? socket(AF_INET, SOCK_RAW, IPPROTO_RAW) : -1;
  if (raw < 0) GTEST_SKIP() << "raw sockets need root here: forged source addresses not tried";
  std::string name = uniqueName("forge");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  pn::PlayerId a1 = a->createPlayer("a1");
  auto b = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(b);
  pn::PlayerId b1 = b->createPlayer("b1");
  std::vector<Msg> got;
  ASSERT_TRUE(pollUntil(
      *a, got, [&](auto& g) { return countNotice(g, pn::Notice::PlayerCreated, b1) == 1; }));
  // Blind: every peer slot and session number the transport might use for b's link, each with
  // b's player as sender and a guessed secret.
  std::vector<uint8_t> block = proto::encodeDataHeader(0x1234567890abcdefull, b1, a1);
  std::string text = "forged";
  block.insert(block.end(), text.begin(), text.end());
  uint16_t group = 1;
  for (uint16_t peerId = 0; peerId < 64; ++peerId) {
    for (uint16_t session = 0; session < 4; ++session) {
      std::vector<uint8_t> d(2 + sizeof(ENetProtocolSendUnsequenced));
      uint16_t head = htons(static_cast<uint16_t>(peerId | session << 12));
      std::memcpy(d.data(), &head, 2);
      ENetProtocolSendUnsequenced cmd{};
      cmd.header.command = static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) |
                           ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED;
      cmd.header.channelID = 1;
      cmd.unsequencedGroup = htons(group++);
      cmd.dataLength = htons(static_cast<uint16_t>(block.size()));
      std::memcpy(d.data() + 2, &cmd, sizeof cmd);
      d.insert(d.end(), block.begin(), block.end());
      ASSERT_TRUE(sendForged(raw, b->port(), a->port(), d));
    }
  }
  close(raw);
  for (int i = 0; i < 1000 && a->stats().forged == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(a->stats().forged, 1u) << "a forged datagram reached the session and was dropped";
  ASSERT_TRUE(b->send(b1, a1, true, "honest", 6));
  ASSERT_TRUE(pollUntil(*a, got, [](auto& g) { return countData(g, "honest") == 1; }));
  EXPECT_EQ(countData(got, "forged"), 0u);
}

// A fake host: answers a search, and a joiner's Hello with a Welcome listing what it likes.
class FakeHost {
 public:
  FakeHost() : rogue_("127.0.0.1", 4) {
    current_ = this;
    rogue_.host()->intercept = answerSearch;
  }
  ~FakeHost() { current_ = nullptr; }
  uint16_t port() {
    ENetAddress at{};
    enet_socket_get_address(rogue_.host()->socket, &at);
    return at.port;
  }
  // Services the socket until stop, answering a Hello with members.
  void run(const std::vector<proto::MemberEntry>& members, std::atomic<bool>& stop) {
    ENetEvent ev;
    while (!stop) {
      if (enet_host_service(rogue_.host(), &ev, 5) <= 0 || ev.type != ENET_EVENT_TYPE_RECEIVE)
        continue;
      proto::Packet hello;
      if (proto::decode(ev.packet->data, ev.packet->dataLength, hello) &&
          hello.kind == proto::Kind::Hello) {
        proto::Packet welcome;
        welcome.kind = proto::Kind::Welcome;
        welcome.secret = hello.secret;
        welcome.member = 2;
        welcome.hostMember = 1;
        welcome.token = 7;
        welcome.nextPlayer = 1;
        welcome.name = "fake";
        welcome.members = members;
        rogue_.send(ev.peer, welcome);
      }
      enet_packet_destroy(ev.packet);
    }
  }

 private:
  static int answerSearch(ENetHost* host, ENetEvent*) {
    proto::Packet q;
    if (!proto::decode(host->receivedData, host->receivedDataLength, q) ||
        q.kind != proto::Kind::SearchQuery)
      return 0;
    proto::Packet reply;
    reply.kind = proto::Kind::SearchReply;
    reply.request = q.request;
    reply.instance = 99;
    reply.name = "fake";
    std::vector<uint8_t> out = proto::encode(reply);
    ENetBuffer buf{out.data(), out.size()};
    enet_socket_send(host->socket, &host->receivedAddress, &buf, 1);
    return 1;
  }
  static inline FakeHost* current_ = nullptr;
  Rogue rogue_;
};

struct WelcomeCase {
  const char* what;
  size_t listed;     // members listed, at the listening ports
  int bad;           // -1: none; else the index of an entry made unsound
  uint32_t badIp;    // its address (host order), with
  uint16_t badPort;  // its port (0: the listening port's)
  bool contacted;    // whether the listed ports are contacted
};

// The members the fake host lists listen on an address of their own, which no other test's
// search or broadcast reaches, so that only the joiner under test can make them hear anything.
constexpr uint32_t kEarIp = 0x7F000004;  // 127.0.0.4

TEST(HostilePeer, AFakeHostsWelcomeContactsNoAddressItMayNot) {
  const WelcomeCase cases[] = {
      {"more members than a session holds", 200, -1, 0, 0, false},
      {"one more than a session holds", 64, -1, 0, 0, false},
      {"as many as a session holds", 63, -1, 0, 0, true},
      {"three sound members", 3, -1, 0, 0, true},
      {"an address no machine has", 3, 1, 0, 0, false},
      {"port 0", 3, 2, kEarIp, 1, false},
      {"the same member address twice", 3, 2, kEarIp, 2, false},
  };
  std::vector<std::unique_ptr<Datagrams>> ears;
  for (int i = 0; i < 200; ++i) {
    ears.push_back(std::make_unique<Datagrams>("127.0.0.4"));
    ASSERT_TRUE(ears.back()->ok());
  }
  for (const WelcomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<proto::MemberEntry> members;
    for (size_t i = 0; i < c.listed; ++i)
      members.push_back({static_cast<uint32_t>(10 + i), htonl(kEarIp), ears[i]->port()});
    if (c.bad >= 0) {
      members[c.bad].ip = htonl(c.badIp);
      if (c.badPort == 1) members[c.bad].port = 0;
      if (c.badPort == 2) members[c.bad].port = members[0].port;
    }
    FakeHost fake;
    std::atomic<bool> stop{false};
    std::thread serve([&] { fake.run(members, stop); });
    pn::Settings settings = loopbackSettings();
    settings.connectWaitMs = 500;
    auto joiner = pn::createSession(settings);
    std::vector<pn::SessionInfo> found;
    ASSERT_TRUE(joiner->initializeConnection("127.0.0.1:" + std::to_string(fake.port())));
    ASSERT_TRUE(joiner->enumSessions(found));
    ASSERT_EQ(found.size(), 1u);
    bool joined = joiner->openJoin(found[0].instance);
    joiner->close();
    stop = true;
    serve.join();
    std::set<size_t> heard;
    for (size_t i = 0; i < ears.size(); ++i)
      while (!ears[i]->next().empty()) heard.insert(i);
    EXPECT_EQ(joined, c.contacted);
    std::set<size_t> expected;
    if (c.contacted)
      for (size_t i = 0; i < c.listed; ++i) expected.insert(i);
    EXPECT_EQ(heard, expected);
  }
}

}  // namespace
