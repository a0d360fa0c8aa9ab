// The session over ENet: opening a session (as its host or by joining one found), the thread
// that services the socket, the session's players, sending and receiving, and closing.
#include "platform/net/session_enet.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/net/enet_address.h"
#include "platform/net/enet_library.h"

namespace kx::platform::net::enet {
namespace {

using namespace protocol;

// The session whose serviceLocked is running on this thread. ENet's intercept callback gets no
// user pointer, so this is how it finds the session a raw datagram belongs to.
thread_local EnetSession* tServicing = nullptr;

// Returning 0 leaves the datagram to ENet, which is also what happens when no session is being
// serviced on this thread.
int interceptCallback(ENetHost* host, ENetEvent*) {
  return tServicing ? tServicing->intercept(host) : 0;
}

}  // namespace

// Zero is drawn again because 0 stands for "no secret" in sendTo and sendData. An interrupted or
// short read also clears the word and retries, so a partly filled value is not returned.
uint64_t randomWord() {
  uint64_t v = 0;
  while (v == 0) {
    ssize_t n = getrandom(&v, sizeof v, 0);
    if (n != static_cast<ssize_t>(sizeof v)) {
      if (n < 0 && errno != EINTR && errno != EAGAIN) std::abort();  // no random source at all
      v = 0;
    }
  }
  return v;
}

bool EnetSession::initializeConnection(const std::string& address) {
  std::lock_guard lock(mu_);
  if (open_) return false;
  // The address is parsed here just to reject a bad one early. The text itself is kept, and an
  // empty one is accepted without parsing.
  if (!address.empty()) {
    ENetAddress a{};
    bool explicitPort;
    if (!parseAddress(address, settings_.port, a, explicitPort)) return false;
  }
  address_ = address;
  bound_ = true;
  return true;
}

// Copies the list under the lock and calls back after releasing it. mu_ is not recursive, so a
// callback that used the session while it was held would deadlock.
bool EnetSession::enumPlayers(const std::function<void(const PlayerInfo&)>& each) {
  std::vector<PlayerInfo> list;
  {
    std::lock_guard lock(mu_);
    if (!open_) return false;
    for (const Player& p : players_) list.push_back({p.id, p.name, p.owner == myMember_});
  }
  for (const PlayerInfo& p : list) each(p);
  return true;
}

RecvResult EnetSession::receive(Received& msg, void* buffer, size_t capacity) {
  std::lock_guard lock(mu_);
  if (!open_) return RecvResult::Failed;
  if (queue_.empty()) return RecvResult::NoMessage;
  Queued& q = queue_.front();
  // Nothing but msg.size is written and the block stays at the front, so the program can call
  // again with a larger buffer. An empty block or a notice fits any capacity, even 0.
  if (q.data.size() > capacity) {
    msg.size = q.data.size();
    return RecvResult::BufferTooSmall;
  }
  msg = q.msg;
  msg.size = q.data.size();
  if (!q.data.empty()) std::memcpy(buffer, q.data.data(), q.data.size());
  // Taking the message earns its sender credit for more. This has to come before the pop, which
  // ends the life of q.
  if (q.member) owe(q.member, q.cost());
  queue_.pop();
  return RecvResult::Ok;
}

bool EnetSession::isHost() const {
  std::lock_guard lock(mu_);
  return open_ && isHost_;
}

uint16_t EnetSession::port() const {
  std::lock_guard lock(mu_);
  return host_ ? host_->address.port : 0;
}

Stats EnetSession::stats() const {
  std::lock_guard lock(mu_);
  Stats s = stats_;
  s.heldBytes = queue_.bytes();
  s.heldPeak = queue_.peak();
  return s;
}

std::vector<Player>::iterator EnetSession::findPlayer(PlayerId id) {
  return std::find_if(players_.begin(), players_.end(),
                      [&](const Player& p) { return p.id == id; });
}

bool EnetSession::makeHost(const ENetAddress* bindTo) {
  // One peer slot per entry of pending_, two channels (reliable and plain), and no bandwidth limit
  // in either direction.
  host_ = gEnet.enet_host_create(bindTo, kMaxLinks, 2, 0, 0);
  if (!host_) return false;
  host_->intercept = interceptCallback;
  host_->maximumPacketSize = kMaxPacketSize;
  // What one link may have waiting inside ENet, undelivered, before ENet takes no more of it.
  host_->maximumWaitingData = std::max<size_t>(settings_.heldBytes, kLinkCredit + kMaxPacketSize);
  // With port 0 the system picks the port, so it is read back from the socket for port() to
  // report.
  if (!bindTo || bindTo->port == 0) {
    ENetAddress actual{};
    if (gEnet.enet_socket_get_address(host_->socket, &actual) == 0)
      host_->address.port = actual.port;
  }
  return true;
}

// Tries ports upward until one binds. The sum is 32 bits wide, so a base of 65530 with a span of
// 16 stops after 65535 instead of wrapping to low ports. A span of 0 counts as 1.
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

// The lock is held for one service pass and released while waiting, which is when the program's
// calls get in. The 5 ms limit bounds how long close waits for stopping_ to be noticed and how
// late ENet's timers run. host_ can be read unlocked because close joins this thread before
// destroying it.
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

// One pass over the socket, with mu_ held by the caller. Links held back are resumed first, all of
// them if the program has brought the queue below heldBytes, so their waiting packets can be
// dispatched in the same pass.
void EnetSession::serviceLocked() {
  tServicing = this;
  if (!heldLinks_.empty()) resumeHeld(queue_.bytes() < settings_.heldBytes);
  ENetEvent ev;
  // A timeout of 0 makes ENet return at once when idle, so the lock is not held while waiting for
  // traffic.
  while (host_ && gEnet.enet_host_service(host_, &ev, 0) > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        onPacket(ev.peer, ev.packet->data, ev.packet->dataLength,
                 (ev.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
        // A decoded Data packet points into these bytes, so whatever onPacket keeps must have been
        // copied by now.
        gEnet.enet_packet_destroy(ev.packet);
        break;
      default:
        break;
    }
  }
  tServicing = nullptr;
  // Runs after the events, so a handshake packet already received is handled before its link is
  // judged too slow.
  if (host_) expireUnfinished();
  // Wakes openJoin and createPlayer on each pass to test their conditions again, so the packet
  // handlers need not signal what they changed.
  cv_.notify_all();
}

// Equal minimum and maximum fix the timeout, and the ping interval is a quarter of it within 50 to
// 500 ms: 1000 gives 250, 100 gives 50, 8000 gives 500. With timeoutMs 0, ENet's own adaptive
// values stay.
void EnetSession::configure(ENetPeer* peer) {
  if (settings_.timeoutMs) {
    gEnet.enet_peer_timeout(peer, 0, settings_.timeoutMs, settings_.timeoutMs);
    gEnet.enet_peer_ping_interval(
        peer, std::max<uint32_t>(50, std::min<uint32_t>(500, settings_.timeoutMs / 4)));
  }
}

bool EnetSession::openCreate(const std::string& name) {
  if (!enetReady()) return false;
  std::unique_lock lock(mu_);
  if (open_ || host_) return false;
  if (!makeHostInSpan()) return false;
  // Must come before the assignments below, since it zeroes the member ids and isHost_. The host
  // is member 1 and the first joiner gets 2.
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

// Opens a link to the host, lets the service thread run the handshake and waits for join_ to
// change. There are up to two waits of connectWaitMs, so the default of 3000 can block for about 6
// seconds. open_ stays false until the end, so other calls fail meanwhile.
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
  // Leaves lastFound_ alone, so the iterator is still valid for the name and address used below.
  // It has to precede openLink, whose new secret it would otherwise erase.
  resetState();
  instance_ = instance;
  name_ = it->first.name;
  join_ = JoinState::Waiting;
  joinPeer_ = openLink(it->second);
  if (!joinPeer_) {
    gEnet.enet_host_destroy(host_);
    host_ = nullptr;
    return false;
  }
  lock.unlock();
  startThread();
  lock.lock();
  cv_.wait_for(lock, std::chrono::milliseconds(settings_.connectWaitMs),
               [&] { return join_ == JoinState::Done || join_ == JoinState::Failed; });
  if (join_ == JoinState::Linking) {
    // Members that did not answer in time are left out; the others form the session.
    for (auto& [peer, member] : outgoing_) {
      // A reset raises no disconnect event here, so the link's secret and member entry are removed
      // by hand.
      gEnet.enet_peer_reset(peer);
      secrets_.erase(peer);
      auto gone = members_.find(member);
      if (gone != members_.end()) dropMember(gone);
    }
    outgoing_.clear();
    // The list of players comes over the host's link; a long one may take a while more.
    cv_.wait_for(lock, std::chrono::milliseconds(settings_.connectWaitMs),
                 [&] { return rosterLeft_ == 0 || join_ == JoinState::Failed; });
    // The join counts as complete once the whole roster is in. If players are still missing, join_
    // stays Linking and the attempt is closed below.
    if (join_ == JoinState::Linking && rosterLeft_ == 0) join_ = JoinState::Done;
  }
  if (join_ != JoinState::Done) {
    // close takes mu_ itself and joins the service thread, which needs the lock to finish its
    // pass.
    lock.unlock();
    close();
    return false;
  }
  open_ = true;
  return true;
}

// Clears what belongs to one session. Counters in stats_, the request sequence and the last search
// results are left as they are. Members go through dropMember because their backlogs own packets
// that must be freed.
void EnetSession::resetState() {
  isHost_ = false;
  myMember_ = hostMember_ = nextMember_ = 0;
  nextPlayer_ = 1;
  while (!members_.empty()) dropMember(members_.begin());
  waitingHellos_.clear();
  outgoing_.clear();
  secrets_.clear();
  heldLinks_.clear();
  pending_.fill(Pending{});
  rosterLeft_ = 0;
  players_.clear();
  replies_.clear();
  held_.clear();
  queue_.clear();
  hadPeers_ = false;
  join_ = JoinState::Idle;
  joinPeer_ = nullptr;
}

// Can be called repeatedly, and also serves the destructor and a failed join. The thread is joined
// before mu_ is taken: joining with the lock held would deadlock against a pass waiting for it.
void EnetSession::close() {
  if (thread_.joinable()) {
    stopping_ = true;
    thread_.join();
  }
  std::lock_guard lock(mu_);
  if (host_) {
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      // Sends a single disconnect notice without waiting for an acknowledgement, so closing does
      // not block on a peer that is gone. A peer that misses it finds out by timeout.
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

// ENet owns the packet once the send succeeds. On failure it still belongs to the caller and has
// to be destroyed here.
void EnetSession::sendRaw(ENetPeer* peer, const std::vector<uint8_t>& bytes) {
  ENetPacket* packet =
      gEnet.enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet && gEnet.enet_peer_send(peer, kReliableChannel, packet) < 0)
    gEnet.enet_packet_destroy(packet);
}

// Takes the packet by value because it writes the link's secret into it, which lets sendToMembers
// pass one packet to several links.
void EnetSession::sendTo(ENetPeer* peer, Packet p) {
  auto secret = secrets_.find(peer);
  p.secret = secret == secrets_.end() ? 0 : secret->second;
  sendRaw(peer, encode(p));
}

void EnetSession::sendToMembers(const Packet& p) {
  for (auto& [id, m] : members_)
    if (m.linked) sendTo(m.peer, p);
}

// Sends if the member's credit covers the block; otherwise guaranteed data joins the backlog and
// plain data is dropped. A block of 1000 bytes costs 1064. The packet is allocated at full size
// and filled in place, so the block is copied once.
void EnetSession::sendData(Member& m, PlayerId from, PlayerId to, const uint8_t* block, size_t size,
                           bool reliable) {
  ENetPeer* peer = m.peer;
  auto secret = secrets_.find(peer);
  std::vector<uint8_t> head =
      encodeDataHeader(secret == secrets_.end() ? 0 : secret->second, from, to);
  ENetPacket* packet = gEnet.enet_packet_create(nullptr, head.size() + size,
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  std::memcpy(packet->data, head.data(), head.size());
  if (size) std::memcpy(packet->data + head.size(), block, size);
  size_t cost = size + 64;  // as the receiver counts it (Queued::cost)
  // The backlog must be empty too, or a small block could overtake larger guaranteed ones that are
  // still waiting.
  if (m.backlog.empty() && m.credit >= cost) {
    m.credit -= cost;
    if (gEnet.enet_peer_send(peer, reliable ? kReliableChannel : kPlainChannel, packet) < 0)
      gEnet.enet_packet_destroy(packet);
  } else if (reliable) {
    m.backlog.push_back(packet);  // sent once the receiver's program has taken enough
  } else {
    ++stats_.dropped;
    gEnet.enet_packet_destroy(packet);
  }
}

// Sends from the front and stops at the first packet the credit cannot cover, which keeps
// guaranteed data in order.
void EnetSession::flushBacklog(Member& m) {
  static const size_t kHead = encodeDataHeader(0, 0, 0).size();
  while (!m.backlog.empty()) {
    ENetPacket* packet = m.backlog.front();
    // Must equal the cost in sendData, so the header is taken off first. This relies on the header
    // having one length whatever the secret and ids.
    size_t cost = packet->dataLength - kHead + 64;
    if (m.credit < cost) break;
    m.credit -= cost;
    m.backlog.pop_front();
    if (gEnet.enet_peer_send(m.peer, kReliableChannel, packet) < 0)
      gEnet.enet_packet_destroy(packet);
  }
}

// Collects earned credit and sends it in batches of at least a quarter of kLinkCredit, 524320
// bytes, to avoid a packet per message. Less than that is ever withheld, so once all data is taken
// the sender has over 1.5 million bytes of credit, enough for a largest block at 1048640. Unknown
// or unlinked members are ignored.
void EnetSession::owe(uint32_t member, size_t cost) {
  auto it = members_.find(member);
  if (it == members_.end() || !it->second.linked) return;
  Member& m = it->second;
  m.owed += cost;
  if (m.owed < kLinkCredit / 4) return;
  Packet credit;
  credit.kind = Kind::Credit;
  credit.count = static_cast<uint32_t>(m.owed);
  m.owed = 0;
  sendTo(m.peer, credit);
}

// Backlog packets were not yet handed to ENet, so they are freed here. The iterator is invalid
// afterwards.
void EnetSession::dropMember(std::map<uint32_t, Member>::iterator it) {
  for (ENetPacket* packet : it->second.backlog) gEnet.enet_packet_destroy(packet);
  members_.erase(it);
}

ENetPeer* EnetSession::openLink(const ENetAddress& to) {
  ENetPeer* peer = gEnet.enet_host_connect(host_, &to, 2, 0);
  if (!peer) return nullptr;
  configure(peer);
  // Null data reads as member 0 in memberOf, an id no member is given, until the link is tied to
  // one.
  peer->data = nullptr;
  secrets_[peer] = randomWord();
  return peer;
}

// ENet reuses its peer slots, so anything left under this pointer would be applied to the next
// link that gets the same slot.
void EnetSession::forgetLink(ENetPeer* peer) {
  secrets_.erase(peer);
  waitingHellos_.erase(peer);
  heldLinks_.erase(peer);
}

void EnetSession::enqueue(ENetPeer* from, Queued q) {
  size_t bound = settings_.heldBytes;
  if (queue_.bytes() + q.cost() > bound) {
    if (!q.guaranteed) {
      ++stats_.dropped;
      // The program will not take this message, so its credit is returned now; otherwise each drop
      // would shrink what the sender may send for good.
      owe(q.member, q.cost());
      holdBack(from);
      return;
    }
    // Asks for just the excess: with 4194000 bytes held, a cost of 1064 and a bound of 4194304,
    // that is 760. The guaranteed message is queued even if too little plain data could be
    // dropped.
    queue_.dropPlain(queue_.bytes() + q.cost() - bound, [&](const Queued& gone) {
      ++stats_.dropped;
      owe(gone.member, gone.cost());
    });
  }
  queue_.push(std::move(q));
  if (queue_.bytes() >= bound) holdBack(from);
}

size_t EnetSession::playersOf(uint32_t member) const {
  return static_cast<size_t>(std::count_if(players_.begin(), players_.end(),
                                           [&](const Player& p) { return p.owner == member; }));
}

size_t EnetSession::linkedCount() const {
  return static_cast<size_t>(std::count_if(members_.begin(), members_.end(),
                                           [](const auto& e) { return e.second.linked; }));
}

// Pushes straight to the queue rather than through enqueue, so a notice is accepted even when
// heldBytes is reached.
void EnetSession::queueNotice(Notice n, PlayerId player, const std::string& name) {
  Queued q;
  q.msg.from = 0;
  q.msg.notice = n;
  q.msg.player = player;
  q.msg.playerName = name;
  queue_.push(std::move(q));
}

// The host assigns the id at once and announces it. A member asks the host and blocks up to
// connectWaitMs for the service thread to record the answer.
PlayerId EnetSession::createPlayer(const std::string& rawName) {
  std::unique_lock lock(mu_);
  if (!open_) return 0;
  std::string name = cutName(rawName);
  if (playersOf(myMember_) >= settings_.playersPerMachine) return 0;
  if (isHost_) {
    Player pl{nextPlayer_++, myMember_, name};
    players_.push_back(pl);
    Packet added;
    added.kind = Kind::PlayerAdded;
    added.player = pl.id;
    added.member = myMember_;
    added.name = name;
    sendToMembers(added);
    gEnet.enet_host_flush(host_);
    return pl.id;
  }
  auto host = members_.find(hostMember_);
  if (host == members_.end() || !host->second.linked) return 0;
  uint32_t request = ++requestSeq_;
  // Skips 0 when the counter wraps, because a PlayerAdded with request 0 means its owner did not
  // ask for it.
  if (request == 0) request = ++requestSeq_;
  // A zero entry marks the request as pending; an id or kNoPlayer replaces it.
  replies_[request] = 0;
  Packet ask;
  ask.kind = Kind::CreatePlayer;
  ask.request = request;
  ask.name = name;
  sendTo(host->second.peer, ask);
  gEnet.enet_host_flush(host_);
  uint32_t askedOf = hostMember_;
  // The wait releases mu_ so the service thread can work. It also ends if the host changes, since
  // the machine that was asked can no longer answer. No answer leaves 0, the failure value.
  cv_.wait_for(lock, std::chrono::milliseconds(settings_.connectWaitMs),
               [&] { return replies_[request] != 0 || !open_ || hostMember_ != askedOf; });
  PlayerId id = replies_[request];
  replies_.erase(request);
  return id == kNoPlayer ? 0 : id;
}

bool EnetSession::destroyPlayer(PlayerId id) {
  std::lock_guard lock(mu_);
  if (!open_) return false;
  auto it = findPlayer(id);
  if (it == players_.end() || it->owner != myMember_) return false;
  players_.erase(it);
  Packet gone;
  gone.kind = Kind::PlayerRemoved;
  gone.player = id;
  sendToMembers(gone);
  gEnet.enet_host_flush(host_);
  return true;
}

// Only a player of this machine may be the sender. True means the block was accepted, not that it
// arrived: a plain one may still be dropped for lack of credit or room.
bool EnetSession::send(PlayerId from, PlayerId to, bool guaranteed, const void* data, size_t size) {
  std::lock_guard lock(mu_);
  if (!open_ || size > kMaxMessageSize || (size && !data)) return false;
  auto sender = findPlayer(from);
  if (sender == players_.end() || sender->owner != myMember_) return false;
  const uint8_t* block = static_cast<const uint8_t*>(data);
  if (to == 0) {
    // One copy goes to each linked machine, not one per player.
    for (auto& [id, m] : members_)
      if (m.linked) sendData(m, from, to, block, size, guaranteed);
  } else {
    auto target = findPlayer(to);
    if (target == players_.end()) return false;
    // A local target skips the network, and the null link tells enqueue there is no peer behind
    // the message.
    if (target->owner == myMember_) {
      Queued q;
      q.msg.from = from;
      q.msg.to = to;
      q.data.assign(block, block + size);
      q.guaranteed = guaranteed;
      enqueue(nullptr, std::move(q));
      return true;
    }
    auto m = members_.find(target->owner);
    if (m == members_.end() || !m->second.linked) return false;
    sendData(m->second, from, to, block, size, guaranteed);
  }
  // Sends now instead of leaving the packet for the service thread's next pass, up to 5 ms later.
  gEnet.enet_host_flush(host_);
  return true;
}

}  // namespace kx::platform::net::enet

namespace kx::platform::net {

std::unique_ptr<Session> createLiveSession(const Settings& settings) {
  if (!enet::enetReady()) return nullptr;
  return std::make_unique<enet::EnetSession>(settings);
}

}  // namespace kx::platform::net
