// The membership protocol of the session over ENet: the host admits joiners and tells the
// members about each other, members link to each other with the host's tokens, players are
// announced by the host, data is delivered to the players of this machine, and the earliest
// member takes over when the host leaves.
#include <algorithm>

#include "platform/net/enet_library.h"
#include "platform/net/session_enet.h"

namespace kx::platform::net::enet {

using namespace protocol;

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
  held_.forget(member);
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
      if (findPlayer(e.id) == players_.end()) players_.push_back({e.id, e.owner, e.name});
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
  if (findPlayer(pl.id) != players_.end()) return;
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
  held_.release(pl.owner, pl.id, queue_);
}

void EnetSession::deliver(uint32_t member, const Packet& p) {
  if (p.to != 0) {
    auto to = findPlayer(p.to);
    if (to == players_.end() || to->owner != myMember_) {
      ++stats_.refused;
      return;
    }
  }
  Queued q;
  q.msg.from = p.from;
  q.msg.to = p.to;
  q.data.assign(p.data, p.data + p.dataSize);
  auto from = findPlayer(p.from);
  if (from != players_.end()) {
    if (from->owner != member) {
      ++stats_.spoofed;
      return;
    }
    queue_.push_back(std::move(q));
    return;
  }
  if (!held_.hold(member, std::move(q))) ++stats_.spoofed;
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
      auto it = findPlayer(p.player);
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

}  // namespace kx::platform::net::enet
