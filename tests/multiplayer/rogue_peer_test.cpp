// A peer that speaks the session protocol itself, over ENet, and lies: data in another
// machine's players' names, removals of players it does not own, host-only packets, links
// with forged tokens, truncated, garbled and oversized packets. The session drops and counts
// them all and still takes what the same peer sends honestly.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "multiplayer/net_support.h"
#include "platform/net/protocol.h"

namespace {

using namespace kxtest::net;
namespace proto = kx::platform::net::protocol;

class RoguePeer {
 public:
  RoguePeer() {
    enet_initialize();
    host_ = enet_host_create(nullptr, 4, 2, 0, 0);
  }
  ~RoguePeer() {
    if (host_) enet_host_destroy(host_);
  }
  ENetPeer* connect(uint16_t port) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    ENetPeer* peer = enet_host_connect(host_, &a, 2, 0);
    ENetEvent ev;
    for (int i = 0; i < 200; ++i)
      if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) return peer;
    return nullptr;
  }
  void send(ENetPeer* peer, const std::vector<uint8_t>& bytes) {
    enet_peer_send(peer, 0,
                   enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  // Sends p with the secret this peer shows on its links.
  void send(ENetPeer* peer, proto::Packet p) {
    p.secret = secret;
    send(peer, proto::encode(p));
  }
  uint64_t secret = 0x5ec7e75ec7e7;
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
  void pump(int ms) {
    ENetEvent ev;
    for (int i = 0; i < ms / 5; ++i)
      if (enet_host_service(host_, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(ev.packet);
  }

 private:
  ENetHost* host_ = nullptr;
};

proto::Packet data(uint32_t from, uint32_t to, const std::string& text) {
  proto::Packet p;
  p.kind = proto::Kind::Data;
  p.from = from;
  p.to = to;
  p.data = reinterpret_cast<const uint8_t*>(text.data());
  p.dataSize = text.size();
  return p;
}

TEST(RoguePeer, LiesAreDroppedAndCounted) {
  std::string name = uniqueName("rogue");
  auto a = hostSession(name);
  ASSERT_TRUE(a);
  pn::PlayerId a1 = a->createPlayer("a1");
  auto b = joinSession(name, "127.0.0.1");
  ASSERT_TRUE(b);
  pn::PlayerId b1 = b->createPlayer("b1");
  std::vector<pn::SessionInfo> found;
  auto probe = pn::createSession(loopbackSettings());
  ASSERT_TRUE(probe->initializeConnection("127.0.0.1:" + std::to_string(a->port())));
  ASSERT_TRUE(probe->enumSessions(found));
  ASSERT_EQ(found.size(), 1u);

  RoguePeer rogue;
  ENetPeer* toA = rogue.connect(a->port());
  ASSERT_TRUE(toA);
  // Before saying hello, nothing it says counts.
  rogue.send(toA, data(a1, 0, "unlinked"));
  proto::Packet hello;
  hello.kind = proto::Kind::Hello;
  hello.instance = found[0].instance;
  rogue.send(toA, hello);
  proto::Packet p;
  std::vector<uint8_t> keep;
  ASSERT_TRUE(rogue.next(p, keep));
  ASSERT_EQ(p.kind, proto::Kind::Welcome);
  uint32_t me = p.member;
  ASSERT_EQ(p.members.size(), 1u);  // b

  // Lies, as a member of the session.
  rogue.send(toA, data(b1, a1, "spoofed"));  // b's player, not ours
  proto::Packet removal;
  removal.kind = proto::Kind::PlayerRemoved;
  removal.player = b1;
  rogue.send(toA, removal);
  proto::Packet added;
  added.kind = proto::Kind::PlayerAdded;
  added.player = 4242;
  added.member = me;
  added.name = "self-made";
  rogue.send(toA, added);  // only the host says who is in
  proto::Packet joined;
  joined.kind = proto::Kind::MemberJoined;
  joined.member = 777;
  joined.token = 1;
  rogue.send(toA, joined);
  rogue.send(toA, std::vector<uint8_t>{0xff});                     // unknown kind
  rogue.send(toA, std::vector<uint8_t>{10, 1, 2});                 // truncated data head
  rogue.send(toA, std::vector<uint8_t>{8, 1, 0, 0, 0, 2, 0});      // truncated announcement
  rogue.send(toA, std::vector<uint8_t>{7, 1, 0, 0, 0, 200, 'x'});  // name longer than its bytes
  std::vector<uint8_t> huge = proto::encodeDataHeader(rogue.secret, b1, 0);
  huge.resize(huge.size() + (1 << 20) + 1, 'h');  // a block over the largest message
  rogue.send(toA, huge);

  // An honest request is still served: the host gives the rogue's machine a player.
  proto::Packet ask;
  ask.kind = proto::Kind::CreatePlayer;
  ask.request = 9;
  ask.name = "honest";
  rogue.send(toA, ask);
  uint32_t mine = 0;
  while (rogue.next(p, keep))
    if (p.kind == proto::Kind::PlayerAdded && p.request == 9) {
      mine = p.player;
      break;
    }
  ASSERT_NE(mine, 0u);
  rogue.send(toA, data(mine, a1, "honest"));

  std::vector<Msg> got;
  ASSERT_TRUE(pollUntil(*a, got, [](auto& g) { return countData(g, "honest") == 1; }));
  rogue.pump(100);
  drain(*a, got);
  for (const Msg& m : got) {
    if (!m.system) {
      EXPECT_EQ(m.data, "honest");
    }
  }
  EXPECT_EQ(countNotice(got, pn::Notice::PlayerDestroyed), 0u) << "b1 is still there";
  EXPECT_EQ(countNotice(got, pn::Notice::PlayerCreated, 4242), 0u);
  pn::Stats st = a->stats();
  EXPECT_EQ(st.malformed, 5u);
  EXPECT_EQ(st.spoofed, 1u);
  EXPECT_EQ(st.refused, 4u);  // unlinked data, removal, announcement, member news

  // A link to another member with a forged token is refused.
  ENetPeer* toB = rogue.connect(b->port());
  ASSERT_TRUE(toB);
  proto::Packet peerHello;
  peerHello.kind = proto::Kind::PeerHello;
  peerHello.instance = found[0].instance;
  peerHello.member = me;
  peerHello.token = 12345;
  rogue.send(toB, peerHello);
  rogue.pump(200);
  EXPECT_EQ(b->stats().refused, 1u);
}

TEST(RoguePeer, GarbledSearchDatagramsAreCounted) {
  auto a = hostSession(uniqueName("garble"));
  ASSERT_TRUE(a);
  enet_initialize();
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = a->port();
  const char junk[] = "KXSV\x01\x00\x00\x00\x0b";  // a query cut short
  ENetBuffer buf{const_cast<char*>(junk), sizeof junk - 1};
  enet_socket_send(s, &to, &buf, 1);
  enet_socket_destroy(s);
  for (int i = 0; i < 200 && a->stats().malformed == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(a->stats().malformed, 1u);
}

}  // namespace
