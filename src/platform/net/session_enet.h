// The session over ENet, shared by the files that make it up: session_enet.cpp (opening,
// closing, the service thread, players and sending), session_members.cpp (the membership
// protocol: admitting joiners, linking members, announcing players, a new host),
// session_links.cpp (links still in the handshake, links held back), session_search.cpp (the
// local-network search, both sides, and link requests turned away), held_data.* (data from
// players not yet announced, the queue for the program), enet_address.* and enet_library.*.
#pragma once

#include <enet/enet.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/held_data.h"
#include "platform/net/protocol.h"
#include "platform/net/session.h"

namespace kx::platform::net::enet {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kPlainChannel = 1;
constexpr size_t kMaxLinks = 64;
constexpr size_t kUnfinishedPerSource = 4;  // links one address may have mid-handshake
// Bytes of data a machine may send over a link before the receiver's program has taken them
// (Credit packets give it back): an honest sender never has more in flight than the receiver's
// transport will hold for the link, so holding a link back never times its sender out.
constexpr size_t kLinkCredit = 2 * protocol::kMaxPacketSize;
constexpr size_t kMaxHeldBytes = 4 << 20;    // data held back until its player is announced
constexpr uint32_t kPlayerIdSkip = 0x10000;  // a new host skips ids the old one may have used
constexpr uint32_t kMemberIdSkip = 0x100;
constexpr PlayerId kNoPlayer = 0xffffffff;  // a player request the host turned down

// A random word from the system's random source, never 0: session instances, link secrets and
// tokens, search requests.
uint64_t randomWord();

struct Player {
  PlayerId id;
  uint32_t owner;  // member id of the machine that created it
  std::string name;
};

// A member that the host has announced, and the link to it once one is made.
struct Member {
  ENetPeer* peer = nullptr;
  bool linked = false;
  uint64_t token = 0;               // what its PeerHello must show (links it opens to us)
  size_t credit = kLinkCredit;      // what we may still send it
  std::deque<ENetPacket*> backlog;  // guaranteed data waiting for credit, in order
  size_t owed = 0;                  // credit its data has earned back, not yet sent
};

enum class JoinState { Idle, Waiting, Linking, Done, Failed };

// One ENet host (one UDP socket) per machine, linked to every other machine of the session;
// the host admits joiners, hands out member and player ids and tells everyone who is in. A
// thread per session services the socket, so links stay alive and searches are answered
// between the program's polls. mu_ guards everything below it.
class EnetSession final : public Session {
 public:
  explicit EnetSession(const Settings& s) : settings_(s) {}
  ~EnetSession() override { close(); }

  bool initializeConnection(const std::string& address) override;
  bool enumSessions(std::vector<SessionInfo>& found) override;
  bool openCreate(const std::string& name) override;
  bool openJoin(uint64_t instance) override;
  bool enumPlayers(const std::function<void(const PlayerInfo&)>& each) override;
  PlayerId createPlayer(const std::string& name) override;
  bool destroyPlayer(PlayerId id) override;
  bool send(PlayerId from, PlayerId to, bool guaranteed, const void* data, size_t size) override;
  RecvResult receive(Received& msg, void* buffer, size_t capacity) override;
  void close() override;

  bool isHost() const override;
  uint16_t port() const override;
  Stats stats() const override;

  // Raw datagrams reach this before ENet sees them: search queries are answered here.
  int intercept(ENetHost* host);

 private:
  // session_enet.cpp
  bool makeHost(const ENetAddress* bindTo);
  bool makeHostInSpan();
  void startThread();
  void run();
  void serviceLocked();
  void queueNotice(Notice n, PlayerId player = 0, const std::string& name = {});
  // A packet over one link, with that link's secret; to every linked member.
  void sendTo(ENetPeer* peer, protocol::Packet p);
  void sendToMembers(const protocol::Packet& p);
  void sendRaw(ENetPeer* peer, const std::vector<uint8_t>& bytes);
  void sendData(Member& m, PlayerId from, PlayerId to, const uint8_t* block, size_t size,
                bool reliable);
  // Gives a member credit it has earned; sends what its backlog may now.
  void owe(uint32_t member, size_t cost);
  void flushBacklog(Member& m);
  void dropMember(std::map<uint32_t, Member>::iterator it);
  // A new outgoing link, with a fresh secret for it; null when no slot is free.
  ENetPeer* openLink(const ENetAddress& to);
  void forgetLink(ENetPeer* peer);
  void configure(ENetPeer* peer);
  size_t linkedCount() const;
  void resetState();
  // The player with this id, or players_.end().
  std::vector<Player>::iterator findPlayer(PlayerId id);

  // session_members.cpp
  void onConnect(ENetPeer* peer);
  void onDisconnect(ENetPeer* peer);
  void onPacket(ENetPeer* peer, const uint8_t* bytes, size_t size, bool guaranteed);
  void onUnlinked(ENetPeer* peer, const protocol::Packet& p);
  void onLinked(uint32_t member, ENetPeer* peer, const protocol::Packet& p, bool guaranteed);
  void admit(ENetPeer* peer, const protocol::Packet& hello);
  void tryLink(ENetPeer* peer, const protocol::Packet& hello);
  void addPlayer(const Player& p, uint32_t request);
  void deliver(ENetPeer* peer, uint32_t member, const protocol::Packet& p, bool guaranteed);
  bool welcomeIsSound(ENetPeer* peer, const protocol::Packet& p) const;
  void checkJoin();
  size_t playersOf(uint32_t member) const;
  // A message for the program, from the link `from` (null for this machine's own), within the
  // bound of what is held: plain messages go first, and a link that adds past it is held back.
  void enqueue(ENetPeer* from, Queued q);

  // session_links.cpp
  // Whether a link is one that another machine opened and that has not finished the handshake.
  bool unfinished(const ENetPeer* peer) const;
  size_t unfinishedFrom(uint32_t ip) const;
  // Drops incoming links that have taken longer than the handshake may.
  void expireUnfinished();
  // Stops dispatching what a link brings (it waits inside ENet, which then stops taking more
  // from it), and starts again.
  void holdBack(ENetPeer* peer);
  // Every held link (all), or those that are going.
  void resumeHeld(bool all);

  static uint32_t memberOf(ENetPeer* peer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
  }

  Settings settings_;
  std::string address_;
  bool bound_ = false;
  std::vector<std::pair<SessionInfo, ENetAddress>> lastFound_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  ENetHost* host_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  bool open_ = false;
  bool isHost_ = false;
  uint64_t instance_ = 0;
  uint64_t myToken_ = 0;
  std::string name_;
  uint32_t myMember_ = 0;
  uint32_t hostMember_ = 0;
  uint32_t nextMember_ = 0;
  uint32_t nextPlayer_ = 1;
  uint32_t requestSeq_ = 0;
  std::map<uint32_t, Member> members_;
  std::map<ENetPeer*, protocol::Packet> waitingHellos_;  // PeerHellos of members not yet announced
  std::map<ENetPeer*, uint32_t> outgoing_;               // links a joiner opens, by member
  std::map<ENetPeer*, uint64_t> secrets_;                // each link's, once agreed
  uint32_t rosterLeft_ = 0;                              // players a Welcome said would follow
  std::vector<Player> players_;
  std::map<uint32_t, PlayerId> replies_;  // player requests answered by the host
  HeldData held_{kMaxHeldBytes};          // data from players not yet announced
  MessageQueue queue_;
  std::set<ENetPeer*> heldLinks_;  // links whose packets are not dispatched for now
  struct Pending {
    uint32_t connectId = 0;
    Clock::time_point since;
  };
  std::array<Pending, kMaxLinks> pending_{};  // by peer slot: since when it is unfinished
  bool hadPeers_ = false;
  JoinState join_ = JoinState::Idle;
  ENetPeer* joinPeer_ = nullptr;
  Stats stats_;
};

}  // namespace kx::platform::net::enet
