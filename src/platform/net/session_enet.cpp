// The session service over ENet: one ENet host (one UDP socket) per machine, linked to every
// other machine of the session; the host admits joiners, hands out member and player ids and
// tells everyone who is in. A thread per session services the socket, so links stay alive
// and searches are answered between the program's polls.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/net/protocol.h"
#include "platform/net/session.h"
#include "platform/system/shared_library.h"

namespace kx::platform::net {
namespace {

using namespace protocol;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kPlainChannel = 1;
constexpr size_t kMaxLinks = 64;
constexpr size_t kMaxHeldBytes = 4 << 20;    // data held back until its player is announced
constexpr uint32_t kPlayerIdSkip = 0x10000;  // a new host skips ids the old one may have used
constexpr uint32_t kMemberIdSkip = 0x100;

// The ENet functions the session calls, found by name in the library when the first session
// command needs the network: a program that never plays over the network never loads ENet.
// clang-format off
#define KX_ENET_FUNCTIONS(X) \
  X(enet_address_get_host_ip) \
  X(enet_address_set_host) \
  X(enet_host_connect) \
  X(enet_host_create) \
  X(enet_host_destroy) \
  X(enet_host_flush) \
  X(enet_host_service) \
  X(enet_initialize) \
  X(enet_packet_create) \
  X(enet_packet_destroy) \
  X(enet_peer_disconnect_later) \
  X(enet_peer_disconnect_now) \
  X(enet_peer_ping_interval) \
  X(enet_peer_reset) \
  X(enet_peer_send) \
  X(enet_peer_timeout) \
  X(enet_socket_bind) \
  X(enet_socket_create) \
  X(enet_socket_destroy) \
  X(enet_socket_get_address) \
  X(enet_socket_receive) \
  X(enet_socket_send) \
  X(enet_socket_set_option) \
  X(enet_socket_wait)
// clang-format on

struct EnetApi {
#define KX_ENET_POINTER(name) decltype(&::name) name = nullptr;
  KX_ENET_FUNCTIONS(KX_ENET_POINTER)
#undef KX_ENET_POINTER
};

EnetApi gEnet;

// Loads ENet (Debian 12's soname) and initialises it once; false (said on standard error)
// when it cannot be had, and then no session opens.
bool enetReady() {
  static const bool ready = [] {
    SharedLibraries libs("ENet");
    void* lib = libs.open("libenet.so.7");
    if (!lib) return false;
#define KX_ENET_LOOKUP(name) libs.find(lib, #name, gEnet.name);
    KX_ENET_FUNCTIONS(KX_ENET_LOOKUP)
#undef KX_ENET_LOOKUP
    if (!libs.keep()) return false;
    return gEnet.enet_initialize() == 0;
  }();
  return ready;
}

uint64_t randomWord() {
  static std::mutex mu;
  static std::random_device device;
  std::lock_guard lock(mu);
  uint64_t v = 0;
  while (v == 0) v = (static_cast<uint64_t>(device()) << 32) ^ device();
  return v;
}

std::string addressText(const ENetAddress& a) {
  char ip[64] = {};
  gEnet.enet_address_get_host_ip(&a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(a.port);
}

// "host" or "host:port"; the port defaults to defaultPort and explicit says whether one was
// given.
bool parseAddress(const std::string& text, uint16_t defaultPort, ENetAddress& out,
                  bool& explicitPort) {
  std::string hostPart = text;
  out.port = defaultPort;
  explicitPort = false;
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    hostPart = text.substr(0, colon);
    std::string portText = text.substr(colon + 1);
    if (portText.empty() || portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    unsigned long port = std::strtoul(portText.c_str(), nullptr, 10);
    if (port == 0 || port > 65535) return false;
    out.port = static_cast<uint16_t>(port);
    explicitPort = true;
  }
  if (hostPart.empty()) return false;
  return gEnet.enet_address_set_host(&out, hostPart.c_str()) == 0;
}

struct Player {
  PlayerId id;
  uint32_t owner;  // member id of the machine that created it
  std::string name;
};

struct Queued {
  Received msg;
  std::vector<uint8_t> data;
};

// A member that the host has announced, and the link to it once one is made.
struct Member {
  ENetPeer* peer = nullptr;
  bool linked = false;
  uint64_t token = 0;  // what its PeerHello must show (links it opens to us)
};

enum class JoinState { Idle, Waiting, Linking, Done, Failed };

class EnetSession;
thread_local EnetSession* tServicing = nullptr;

class EnetSession final : public Session {
 public:
  explicit EnetSession(const Settings& s) : settings_(s) {}
  ~EnetSession() override { close(); }

  bool initializeConnection(const std::string& address) override {
    std::lock_guard lock(mu_);
    if (open_) return false;
    if (!address.empty()) {
      ENetAddress a{};
      bool explicitPort;
      if (!parseAddress(address, settings_.port, a, explicitPort)) return false;
    }
    address_ = address;
    bound_ = true;
    return true;
  }

  bool enumSessions(std::vector<SessionInfo>& found) override;
  bool openCreate(const std::string& name) override;
  bool openJoin(uint64_t instance) override;

  bool enumPlayers(const std::function<void(const PlayerInfo&)>& each) override {
    std::vector<PlayerInfo> list;
    {
      std::lock_guard lock(mu_);
      if (!open_) return false;
      for (const Player& p : players_) list.push_back({p.id, p.name, p.owner == myMember_});
    }
    for (const PlayerInfo& p : list) each(p);
    return true;
  }

  PlayerId createPlayer(const std::string& name) override;
  bool destroyPlayer(PlayerId id) override;
  bool send(PlayerId from, PlayerId to, bool guaranteed, const void* data, size_t size) override;

  RecvResult receive(Received& msg, void* buffer, size_t capacity) override {
    std::lock_guard lock(mu_);
    if (!open_) return RecvResult::Failed;
    if (queue_.empty()) return RecvResult::NoMessage;
    Queued& q = queue_.front();
    if (q.data.size() > capacity) {
      msg.size = q.data.size();
      return RecvResult::BufferTooSmall;
    }
    msg = q.msg;
    msg.size = q.data.size();
    if (!q.data.empty()) std::memcpy(buffer, q.data.data(), q.data.size());
    queue_.pop_front();
    return RecvResult::Ok;
  }

  void close() override;

  bool isHost() const override {
    std::lock_guard lock(mu_);
    return open_ && isHost_;
  }
  uint16_t port() const override {
    std::lock_guard lock(mu_);
    return host_ ? host_->address.port : 0;
  }
  Stats stats() const override {
    std::lock_guard lock(mu_);
    return stats_;
  }

  // Raw datagrams reach this before ENet sees them: search queries are answered here.
  int intercept(ENetHost* host);

 private:
  bool makeHost(const ENetAddress* bindTo);
  bool makeHostInSpan();
  void startThread();
  void run();
  void serviceLocked();
  void onConnect(ENetPeer* peer);
  void onDisconnect(ENetPeer* peer);
  void onPacket(ENetPeer* peer, const uint8_t* bytes, size_t size);
  void onUnlinked(ENetPeer* peer, const Packet& p);
  void onLinked(uint32_t member, ENetPeer* peer, const Packet& p);
  void admit(ENetPeer* peer, const Packet& hello);
  void tryLink(ENetPeer* peer, const Packet& hello);
  void addPlayer(const Player& p, uint32_t request);
  void deliver(uint32_t member, const Packet& p);
  void queueNotice(Notice n, PlayerId player = 0, const std::string& name = {});
  void sendTo(ENetPeer* peer, const std::vector<uint8_t>& bytes, bool reliable = true);
  void sendToMembers(const std::vector<uint8_t>& bytes, bool reliable = true);
  void configure(ENetPeer* peer);
  void checkJoin();
  void expireUnlinked();
  size_t linkedCount() const;
  void resetState();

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
  std::map<ENetPeer*, Packet> waitingHellos_;        // PeerHellos of members not yet announced
  std::map<ENetPeer*, uint32_t> outgoing_;           // links a joiner opens, by member
  std::map<ENetPeer*, Clock::time_point> unlinked_;  // incoming links that said nothing yet
  std::vector<Player> players_;
  std::map<uint32_t, PlayerId> replies_;         // player requests answered by the host
  std::map<uint32_t, std::deque<Queued>> held_;  // data from players not yet announced
  size_t heldBytes_ = 0;
  std::deque<Queued> queue_;
  bool hadPeers_ = false;
  JoinState join_ = JoinState::Idle;
  ENetPeer* joinPeer_ = nullptr;
  Stats stats_;
};

int interceptCallback(ENetHost* host, ENetEvent*) {
  return tServicing ? tServicing->intercept(host) : 0;
}

bool EnetSession::makeHost(const ENetAddress* bindTo) {
  host_ = gEnet.enet_host_create(bindTo, kMaxLinks, 2, 0, 0);
  if (!host_) return false;
  host_->intercept = interceptCallback;
  host_->maximumPacketSize = kMaxPacketSize;
  if (!bindTo || bindTo->port == 0) {
    ENetAddress actual{};
    if (gEnet.enet_socket_get_address(host_->socket, &actual) == 0)
      host_->address.port = actual.port;
  }
  return true;
}

bool EnetSession::makeHostInSpan() {
  uint16_t span = std::max<uint16_t>(settings_.portSpan, 1);
  for (uint32_t i = 0; i < span && settings_.port + i <= 65535 && !host_; ++i) {
    ENetAddress at{};
    at.host = ENET_HOST_ANY;
    at.port = static_cast<uint16_t>(settings_.port + i);
    makeHost(&at);
  }
  return host_ != nullptr;
}

void EnetSession::startThread() {
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void EnetSession::run() {
  while (!stopping_) {
    {
      std::lock_guard lock(mu_);
      serviceLocked();
    }
    enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
    gEnet.enet_socket_wait(host_->socket, &wait, 5);
  }
}

void EnetSession::serviceLocked() {
  tServicing = this;
  ENetEvent ev;
  while (host_ && gEnet.enet_host_service(host_, &ev, 0) > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        onPacket(ev.peer, ev.packet->data, ev.packet->dataLength);
        gEnet.enet_packet_destroy(ev.packet);
        break;
      default:
        break;
    }
  }
  tServicing = nullptr;
  if (!unlinked_.empty()) expireUnlinked();
  cv_.notify_all();
}

int EnetSession::intercept(ENetHost* host) {
  const uint8_t* bytes = host->receivedData;
  size_t size = host->receivedDataLength;
  if (size < 4 || std::memcmp(bytes, "KXSV", 4) != 0) return 0;
  Packet p;
  if (!decode(bytes, size, p)) {
    ++stats_.malformed;
    return 1;
  }
  if (p.kind != Kind::SearchQuery || !open_ || !isHost_) return 1;
  Packet reply;
  reply.kind = Kind::SearchReply;
  reply.request = p.request;
  reply.instance = instance_;
  reply.count = static_cast<uint32_t>(players_.size());
  reply.name = name_;
  std::vector<uint8_t> out = encode(reply);
  ENetBuffer buf{out.data(), out.size()};
  gEnet.enet_socket_send(host->socket, &host->receivedAddress, &buf, 1);
  return 1;
}

void EnetSession::configure(ENetPeer* peer) {
  if (settings_.timeoutMs) {
    gEnet.enet_peer_timeout(peer, 0, settings_.timeoutMs, settings_.timeoutMs);
    gEnet.enet_peer_ping_interval(
        peer, std::max<uint32_t>(50, std::min<uint32_t>(500, settings_.timeoutMs / 4)));
  }
}

bool EnetSession::enumSessions(std::vector<SessionInfo>& found) {
  found.clear();
  if (!bound_ || !enetReady()) return false;
  bool broadcast = address_.empty();
  ENetAddress target{};
  bool explicitPort = false;
  if (!parseAddress(broadcast ? settings_.broadcastAddress : address_, settings_.port, target,
                    explicitPort))
    return false;
  ENetSocket sock = gEnet.enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (sock == ENET_SOCKET_NULL) return false;
  ENetAddress any{};
  any.host = ENET_HOST_ANY;
  any.port = 0;
  if (gEnet.enet_socket_bind(sock, &any) < 0) {
    gEnet.enet_socket_destroy(sock);
    return false;
  }
  gEnet.enet_socket_set_option(sock, ENET_SOCKOPT_NONBLOCK, 1);
  if (broadcast) gEnet.enet_socket_set_option(sock, ENET_SOCKOPT_BROADCAST, 1);
  Packet query;
  query.kind = Kind::SearchQuery;
  query.request = static_cast<uint32_t>(randomWord());
  std::vector<uint8_t> bytes = encode(query);
  uint16_t first = explicitPort ? target.port : settings_.port;
  uint16_t span = explicitPort ? 1 : std::max<uint16_t>(settings_.portSpan, 1);
  for (uint32_t i = 0; i < span && first + i <= 65535; ++i) {
    ENetAddress to = target;
    to.port = static_cast<uint16_t>(first + i);
    ENetBuffer buf{bytes.data(), bytes.size()};
    gEnet.enet_socket_send(sock, &to, &buf, 1);
  }
  std::vector<std::pair<SessionInfo, ENetAddress>> list;
  auto deadline = Clock::now() + std::chrono::milliseconds(settings_.enumWaitMs);
  uint8_t in[512];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    if (explicitPort && !list.empty()) break;
    enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
    if (gEnet.enet_socket_wait(sock, &cond, static_cast<enet_uint32>(left.count())) < 0) break;
    if (!(cond & ENET_SOCKET_WAIT_RECEIVE)) continue;
    for (;;) {
      ENetAddress from{};
      ENetBuffer buf{in, sizeof in};
      int n = gEnet.enet_socket_receive(sock, &from, &buf, 1);
      if (n <= 0) break;
      Packet reply;
      if (!decode(in, static_cast<size_t>(n), reply) || reply.kind != Kind::SearchReply ||
          reply.request != query.request)
        continue;
      bool seen = std::any_of(list.begin(), list.end(),
                              [&](const auto& e) { return e.first.instance == reply.instance; });
      if (seen) continue;
      SessionInfo info{reply.instance, reply.name, addressText(from), reply.count};
      list.emplace_back(info, from);
    }
  }
  gEnet.enet_socket_destroy(sock);
  for (const auto& e : list) found.push_back(e.first);
  std::lock_guard lock(mu_);
  lastFound_ = std::move(list);
  return true;
}

bool EnetSession::openCreate(const std::string& name) {
  if (!enetReady()) return false;
  std::unique_lock lock(mu_);
  if (open_ || host_) return false;
  if (!makeHostInSpan()) return false;
  resetState();
  name_ = cutName(name);
  instance_ = randomWord();
  myMember_ = 1;
  hostMember_ = 1;
  nextMember_ = 2;
  isHost_ = true;
  open_ = true;
  lock.unlock();
  startThread();
  return true;
}

bool EnetSession::openJoin(uint64_t instance) {
  if (!enetReady()) return false;
  std::unique_lock lock(mu_);
  if (open_ || host_) return false;
  auto it = std::find_if(lastFound_.begin(), lastFound_.end(),
                         [&](const auto& e) { return e.first.instance == instance; });
  if (it == lastFound_.end()) return false;
  // A member takes a port of the span too, so that it can be found once it becomes host.
  if (!makeHostInSpan()) {
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    if (!makeHost(&any)) return false;
  }
  resetState();
  instance_ = instance;
  name_ = it->first.name;
  join_ = JoinState::Waiting;
  joinPeer_ = gEnet.enet_host_connect(host_, &it->second, 2, 0);
  if (!joinPeer_) {
    gEnet.enet_host_destroy(host_);
    host_ = nullptr;
    return false;
  }
  configure(joinPeer_);
  lock.unlock();
  startThread();
  lock.lock();
  cv_.wait_for(lock, std::chrono::milliseconds(settings_.connectWaitMs),
               [&] { return join_ == JoinState::Done || join_ == JoinState::Failed; });
  if (join_ == JoinState::Linking) {
    // Members that did not answer in time are left out; the others form the session.
    for (auto& [peer, member] : outgoing_) {
      gEnet.enet_peer_reset(peer);
      members_.erase(member);
    }
    outgoing_.clear();
    join_ = JoinState::Done;
  }
  if (join_ != JoinState::Done) {
    lock.unlock();
    close();
    return false;
  }
  open_ = true;
  return true;
}

void EnetSession::resetState() {
  isHost_ = false;
  myMember_ = hostMember_ = nextMember_ = 0;
  nextPlayer_ = 1;
  members_.clear();
  waitingHellos_.clear();
  outgoing_.clear();
  unlinked_.clear();
  players_.clear();
  replies_.clear();
  held_.clear();
  heldBytes_ = 0;
  queue_.clear();
  hadPeers_ = false;
  join_ = JoinState::Idle;
  joinPeer_ = nullptr;
}

void EnetSession::close() {
  if (thread_.joinable()) {
    stopping_ = true;
    thread_.join();
  }
  std::lock_guard lock(mu_);
  if (host_) {
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (peer->state != ENET_PEER_STATE_DISCONNECTED) gEnet.enet_peer_disconnect_now(peer, 0);
    }
    gEnet.enet_host_flush(host_);
    gEnet.enet_host_destroy(host_);
    host_ = nullptr;
  }
  open_ = false;
  resetState();
  bound_ = false;
  address_.clear();
  lastFound_.clear();
}

void EnetSession::sendTo(ENetPeer* peer, const std::vector<uint8_t>& bytes, bool reliable) {
  ENetPacket* packet = gEnet.enet_packet_create(bytes.data(), bytes.size(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (packet && gEnet.enet_peer_send(peer, reliable ? kReliableChannel : kPlainChannel, packet) < 0)
    gEnet.enet_packet_destroy(packet);
}

void EnetSession::sendToMembers(const std::vector<uint8_t>& bytes, bool reliable) {
  for (auto& [id, m] : members_)
    if (m.linked) sendTo(m.peer, bytes, reliable);
}

size_t EnetSession::linkedCount() const {
  return static_cast<size_t>(std::count_if(members_.begin(), members_.end(),
                                           [](const auto& e) { return e.second.linked; }));
}

void EnetSession::queueNotice(Notice n, PlayerId player, const std::string& name) {
  Queued q;
  q.msg.from = 0;
  q.msg.notice = n;
  q.msg.player = player;
  q.msg.playerName = name;
  queue_.push_back(std::move(q));
}

void EnetSession::onConnect(ENetPeer* peer) {
  configure(peer);
  if (peer == joinPeer_) {
    Packet hello;
    hello.kind = Kind::Hello;
    hello.instance = instance_;
    sendTo(peer, encode(hello));
    return;
  }
  auto out = outgoing_.find(peer);
  if (out != outgoing_.end()) {
    Packet hello;
    hello.kind = Kind::PeerHello;
    hello.instance = instance_;
    hello.member = myMember_;
    hello.token = myToken_;
    sendTo(peer, encode(hello));
  }
  // An incoming link stays unlinked until it shows a Hello or a PeerHello, for a while.
  unlinked_[peer] = Clock::now();
}

void EnetSession::expireUnlinked() {
  auto limit = std::chrono::milliseconds(2 * settings_.connectWaitMs);
  for (auto it = unlinked_.begin(); it != unlinked_.end();) {
    if (memberOf(it->first) != 0) {
      it = unlinked_.erase(it);
    } else if (Clock::now() - it->second > limit) {
      ++stats_.refused;
      waitingHellos_.erase(it->first);
      gEnet.enet_peer_disconnect_now(it->first, 0);
      it = unlinked_.erase(it);
    } else {
      ++it;
    }
  }
}

void EnetSession::onDisconnect(ENetPeer* peer) {
  waitingHellos_.erase(peer);
  unlinked_.erase(peer);
  if (peer == joinPeer_ && join_ == JoinState::Waiting) {
    join_ = JoinState::Failed;
    joinPeer_ = nullptr;
    return;
  }
  auto out = outgoing_.find(peer);
  if (out != outgoing_.end()) {
    members_.erase(out->second);
    outgoing_.erase(out);
    checkJoin();
    return;
  }
  uint32_t member = memberOf(peer);
  peer->data = nullptr;
  auto it = members_.find(member);
  if (member == 0 || it == members_.end() || it->second.peer != peer) return;
  members_.erase(it);
  held_.erase(member);
  for (size_t i = 0; i < players_.size();) {
    if (players_[i].owner == member) {
      Player gone = players_[i];
      players_.erase(players_.begin() + static_cast<std::ptrdiff_t>(i));
      queueNotice(Notice::PlayerDestroyed, gone.id, gone.name);
    } else {
      ++i;
    }
  }
  if (member == hostMember_ && open_) {
    // The member that joined earliest (the lowest member id) takes over.
    uint32_t next = myMember_;
    for (const auto& [id, m] : members_)
      if (m.linked) next = std::min(next, id);
    hostMember_ = next;
    if (next == myMember_) {
      isHost_ = true;
      nextPlayer_ += kPlayerIdSkip;
      nextMember_ += kMemberIdSkip;
      queueNotice(Notice::BecameHost);
    }
  }
  if (open_ && hadPeers_ && linkedCount() == 0) {
    hadPeers_ = false;
    queueNotice(Notice::SessionLost);
  }
}

void EnetSession::onPacket(ENetPeer* peer, const uint8_t* bytes, size_t size) {
  Packet p;
  if (!decode(bytes, size, p)) {
    ++stats_.malformed;
    return;
  }
  uint32_t member = memberOf(peer);
  if (member == 0)
    onUnlinked(peer, p);
  else
    onLinked(member, peer, p);
}

void EnetSession::onUnlinked(ENetPeer* peer, const Packet& p) {
  if (peer == joinPeer_ && join_ == JoinState::Waiting) {
    if (p.kind == Kind::Refuse) {
      join_ = JoinState::Failed;
      return;
    }
    if (p.kind != Kind::Welcome || p.member == 0 || p.hostMember == 0 || p.member == p.hostMember) {
      ++stats_.refused;
      return;
    }
    myMember_ = p.member;
    hostMember_ = p.hostMember;
    myToken_ = p.token;
    nextPlayer_ = std::max<uint32_t>(p.nextPlayer, 1);
    nextMember_ = p.member + 1;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(p.hostMember));
    members_[p.hostMember] = Member{peer, true, 0};
    hadPeers_ = true;
    for (const PlayerEntry& e : p.players) {
      if (std::none_of(players_.begin(), players_.end(),
                       [&](const Player& q) { return q.id == e.id; }))
        players_.push_back({e.id, e.owner, e.name});
      nextPlayer_ = std::max(nextPlayer_, e.id + 1);
    }
    join_ = JoinState::Linking;
    for (const MemberEntry& m : p.members) {
      if (m.member == 0 || m.member == myMember_ || members_.count(m.member)) continue;
      nextMember_ = std::max(nextMember_, m.member + 1);
      ENetAddress a{};
      a.host = m.ip;
      a.port = m.port;
      ENetPeer* link = gEnet.enet_host_connect(host_, &a, 2, 0);
      if (!link) continue;
      configure(link);
      members_[m.member] = Member{link, false, 0};
      outgoing_[link] = m.member;
    }
    checkJoin();
    return;
  }
  auto out = outgoing_.find(peer);
  if (out != outgoing_.end()) {
    if (p.kind != Kind::PeerWelcome || p.member != out->second) {
      ++stats_.refused;
      return;
    }
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(p.member));
    members_[p.member].linked = true;
    outgoing_.erase(out);
    checkJoin();
    return;
  }
  if (p.kind == Kind::Hello) {
    admit(peer, p);
  } else if (p.kind == Kind::PeerHello) {
    tryLink(peer, p);
  } else {
    ++stats_.refused;
  }
}

void EnetSession::checkJoin() {
  if (join_ == JoinState::Linking && outgoing_.empty()) join_ = JoinState::Done;
}

void EnetSession::admit(ENetPeer* peer, const Packet& hello) {
  if (!open_ || !isHost_ || hello.instance != instance_) {
    Packet refuse;
    refuse.kind = Kind::Refuse;
    refuse.reason = 1;
    sendTo(peer, encode(refuse));
    gEnet.enet_peer_disconnect_later(peer, 0);
    return;
  }
  uint32_t member = nextMember_++;
  uint64_t token = randomWord();
  Packet welcome;
  welcome.kind = Kind::Welcome;
  welcome.member = member;
  welcome.hostMember = myMember_;
  welcome.token = token;
  welcome.nextPlayer = nextPlayer_;
  welcome.name = name_;
  for (const auto& [id, m] : members_)
    if (m.linked) welcome.members.push_back({id, m.peer->address.host, m.peer->address.port});
  for (const Player& pl : players_) welcome.players.push_back({pl.id, pl.owner, pl.name});
  Packet joined;
  joined.kind = Kind::MemberJoined;
  joined.member = member;
  joined.ip = peer->address.host;
  joined.port = peer->address.port;
  joined.token = token;
  sendToMembers(encode(joined));
  sendTo(peer, encode(welcome));
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(member));
  members_[member] = Member{peer, true, 0};
  hadPeers_ = true;
}

void EnetSession::tryLink(ENetPeer* peer, const Packet& hello) {
  if (!open_ || hello.instance != instance_) {
    ++stats_.refused;
    gEnet.enet_peer_disconnect_later(peer, 0);
    return;
  }
  auto it = members_.find(hello.member);
  if (it == members_.end()) {
    // The host's news of this member may still be on its way.
    if (waitingHellos_.size() < kMaxLinks) waitingHellos_[peer] = hello;
    return;
  }
  Member& m = it->second;
  if (m.linked || m.token == 0 || m.token != hello.token) {
    ++stats_.refused;
    gEnet.enet_peer_disconnect_later(peer, 0);
    return;
  }
  m.peer = peer;
  m.linked = true;
  m.token = 0;
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(hello.member));
  hadPeers_ = true;
  Packet welcome;
  welcome.kind = Kind::PeerWelcome;
  welcome.member = myMember_;
  sendTo(peer, encode(welcome));
}

void EnetSession::addPlayer(const Player& pl, uint32_t request) {
  if (std::any_of(players_.begin(), players_.end(), [&](const Player& q) { return q.id == pl.id; }))
    return;
  nextPlayer_ = std::max(nextPlayer_, pl.id + 1);
  if (pl.owner == myMember_) {
    auto wanted = replies_.find(request);
    if (request != 0 && wanted != replies_.end() && wanted->second == 0) {
      players_.push_back(pl);
      wanted->second = pl.id;
    } else {
      // Nobody here waits for it any more: it must not linger in the session.
      Packet gone;
      gone.kind = Kind::PlayerRemoved;
      gone.player = pl.id;
      sendToMembers(encode(gone));
    }
    return;
  }
  players_.push_back(pl);
  queueNotice(Notice::PlayerCreated, pl.id, pl.name);
  // Data its owner sent before the host's news arrived is delivered now, in order.
  auto held = held_.find(pl.owner);
  if (held == held_.end()) return;
  std::deque<Queued>& list = held->second;
  for (auto q = list.begin(); q != list.end();) {
    if (q->msg.from == pl.id) {
      heldBytes_ -= q->data.size();
      queue_.push_back(std::move(*q));
      q = list.erase(q);
    } else {
      ++q;
    }
  }
}

void EnetSession::deliver(uint32_t member, const Packet& p) {
  if (p.to != 0) {
    auto to = std::find_if(players_.begin(), players_.end(),
                           [&](const Player& q) { return q.id == p.to; });
    if (to == players_.end() || to->owner != myMember_) {
      ++stats_.refused;
      return;
    }
  }
  Queued q;
  q.msg.from = p.from;
  q.msg.to = p.to;
  q.data.assign(p.data, p.data + p.dataSize);
  auto from = std::find_if(players_.begin(), players_.end(),
                           [&](const Player& x) { return x.id == p.from; });
  if (from != players_.end()) {
    if (from->owner != member) {
      ++stats_.spoofed;
      return;
    }
    queue_.push_back(std::move(q));
    return;
  }
  if (heldBytes_ + q.data.size() > kMaxHeldBytes) {
    ++stats_.spoofed;
    return;
  }
  heldBytes_ += q.data.size();
  held_[member].push_back(std::move(q));
}

void EnetSession::onLinked(uint32_t member, ENetPeer* peer, const Packet& p) {
  (void)peer;
  switch (p.kind) {
    case Kind::Data:
      deliver(member, p);
      break;
    case Kind::MemberJoined: {
      if (member != hostMember_ || p.member == 0 || p.member == myMember_ ||
          members_.count(p.member)) {
        ++stats_.refused;
        break;
      }
      members_[p.member] = Member{nullptr, false, p.token};
      nextMember_ = std::max(nextMember_, p.member + 1);
      for (auto it = waitingHellos_.begin(); it != waitingHellos_.end(); ++it) {
        if (it->second.member == p.member) {
          ENetPeer* waiting = it->first;
          Packet hello = it->second;
          waitingHellos_.erase(it);
          tryLink(waiting, hello);
          break;
        }
      }
      break;
    }
    case Kind::CreatePlayer: {
      if (!isHost_) {
        ++stats_.refused;
        break;
      }
      Player pl{nextPlayer_++, member, p.name};
      players_.push_back(pl);
      queueNotice(Notice::PlayerCreated, pl.id, pl.name);
      Packet added;
      added.kind = Kind::PlayerAdded;
      added.player = pl.id;
      added.member = member;
      added.request = p.request;
      added.name = pl.name;
      sendToMembers(encode(added));
      break;
    }
    case Kind::PlayerAdded: {
      if (member != hostMember_ || p.member == 0 ||
          (p.member != myMember_ && !members_.count(p.member))) {
        ++stats_.refused;
        break;
      }
      addPlayer({p.player, p.member, p.name}, p.request);
      break;
    }
    case Kind::PlayerRemoved: {
      auto it = std::find_if(players_.begin(), players_.end(),
                             [&](const Player& x) { return x.id == p.player; });
      if (it == players_.end()) break;
      if (it->owner != member) {
        ++stats_.refused;
        break;
      }
      Player gone = *it;
      players_.erase(it);
      queueNotice(Notice::PlayerDestroyed, gone.id, gone.name);
      break;
    }
    case Kind::Refuse:
      if (member == hostMember_ && open_) {
        queueNotice(Notice::SessionLost);
        hadPeers_ = false;
      } else {
        ++stats_.refused;
      }
      break;
    default:
      ++stats_.refused;
      break;
  }
}

PlayerId EnetSession::createPlayer(const std::string& rawName) {
  std::unique_lock lock(mu_);
  if (!open_) return 0;
  std::string name = cutName(rawName);
  if (isHost_) {
    Player pl{nextPlayer_++, myMember_, name};
    players_.push_back(pl);
    Packet added;
    added.kind = Kind::PlayerAdded;
    added.player = pl.id;
    added.member = myMember_;
    added.name = name;
    sendToMembers(encode(added));
    gEnet.enet_host_flush(host_);
    return pl.id;
  }
  auto host = members_.find(hostMember_);
  if (host == members_.end() || !host->second.linked) return 0;
  uint32_t request = ++requestSeq_;
  if (request == 0) request = ++requestSeq_;
  replies_[request] = 0;
  Packet ask;
  ask.kind = Kind::CreatePlayer;
  ask.request = request;
  ask.name = name;
  sendTo(host->second.peer, encode(ask));
  gEnet.enet_host_flush(host_);
  uint32_t askedOf = hostMember_;
  cv_.wait_for(lock, std::chrono::milliseconds(settings_.connectWaitMs),
               [&] { return replies_[request] != 0 || !open_ || hostMember_ != askedOf; });
  PlayerId id = replies_[request];
  replies_.erase(request);
  return id;
}

bool EnetSession::destroyPlayer(PlayerId id) {
  std::lock_guard lock(mu_);
  if (!open_) return false;
  auto it =
      std::find_if(players_.begin(), players_.end(), [&](const Player& x) { return x.id == id; });
  if (it == players_.end() || it->owner != myMember_) return false;
  players_.erase(it);
  Packet gone;
  gone.kind = Kind::PlayerRemoved;
  gone.player = id;
  sendToMembers(encode(gone));
  gEnet.enet_host_flush(host_);
  return true;
}

bool EnetSession::send(PlayerId from, PlayerId to, bool guaranteed, const void* data, size_t size) {
  std::lock_guard lock(mu_);
  if (!open_ || size > kMaxMessageSize || (size && !data)) return false;
  auto sender =
      std::find_if(players_.begin(), players_.end(), [&](const Player& x) { return x.id == from; });
  if (sender == players_.end() || sender->owner != myMember_) return false;
  std::vector<uint8_t> bytes = encodeDataHeader(from, to);
  const uint8_t* block = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), block, block + size);
  if (to == 0) {
    sendToMembers(bytes, guaranteed);
  } else {
    auto target =
        std::find_if(players_.begin(), players_.end(), [&](const Player& x) { return x.id == to; });
    if (target == players_.end()) return false;
    if (target->owner == myMember_) {
      Queued q;
      q.msg.from = from;
      q.msg.to = to;
      q.data.assign(block, block + size);
      queue_.push_back(std::move(q));
      return true;
    }
    auto m = members_.find(target->owner);
    if (m == members_.end() || !m->second.linked) return false;
    sendTo(m->second.peer, bytes, guaranteed);
  }
  gEnet.enet_host_flush(host_);
  return true;
}

}  // namespace

Settings Settings::fromEnvironment() {
  Settings s;
  auto number = [](const char* name, uint32_t& out, uint32_t max) {
    const char* v = std::getenv(name);
    if (!v || !*v) return;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    if (end && *end == 0 && n <= max) out = static_cast<uint32_t>(n);
  };
  uint32_t port = s.port;
  number("KESTRIX_NET_PORT", port, 65535);
  if (port) s.port = static_cast<uint16_t>(port);
  number("KESTRIX_NET_TIMEOUT_MS", s.timeoutMs, 600000);
  number("KESTRIX_NET_ENUM_MS", s.enumWaitMs, 60000);
  if (const char* b = std::getenv("KESTRIX_NET_BROADCAST"); b && *b) s.broadcastAddress = b;
  return s;
}

std::unique_ptr<Session> createLiveSession(const Settings& settings) {
  if (!enetReady()) return nullptr;
  return std::make_unique<EnetSession>(settings);
}

}  // namespace kx::platform::net
