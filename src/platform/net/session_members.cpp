// The membership protocol of the session over ENet: the host admits joiners and tells the
// members about each other, members link to each other with the host's tokens, players are
// announced by the host, data is delivered to the players of this machine, and the earliest
// member takes over when the host leaves. Each link has a secret, drawn by the side that opens
// it and shown in every packet over it; packets without it are counted and dropped.
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "platform/net/enet_library.h"
#include "platform/net/session_enet.h"

namespace kx::platform::net::enet {

using namespace protocol;

// Only the side that opened a link speaks first: Hello to the host on the join link, PeerHello to
// a fellow member on an outgoing one. The accepting side sends nothing here and waits for that
// packet in onPacket.
void EnetSession::onConnect(ENetPeer* peer) {
  configure(peer);
  if (peer == joinPeer_) {
    Packet hello;
    hello.kind = Kind::Hello;
    hello.instance = instance_;
    sendTo(peer, hello);
    return;
  }
  auto out = outgoing_.find(peer);
  if (out != outgoing_.end()) {
    Packet hello;
    hello.kind = Kind::PeerHello;
    hello.instance = instance_;
    // The receiver looks this member id up and compares the token with the one the host sent it in
    // MemberJoined, so both must be the values from our Welcome.
    hello.member = myMember_;
    hello.token = myToken_;
    sendTo(peer, hello);
    return;
  }
  // An incoming link stays unlinked until it shows a Hello or a PeerHello, for a while (see
  // expireUnfinished); what a former use of its slot left is forgotten.
  peer->data = nullptr;
  forgetLink(peer);
}

// A lost link is handled by the role it had: the join link while still waiting for the Welcome,
// then a link we were opening, then an established member. Only the last case can remove players,
// move the host role or report the session lost.
void EnetSession::onDisconnect(ENetPeer* peer) {
  forgetLink(peer);
  if (peer == joinPeer_ && join_ == JoinState::Waiting) {
    join_ = JoinState::Failed;
    joinPeer_ = nullptr;
    return;
  }
  auto out = outgoing_.find(peer);
  if (out != outgoing_.end()) {
    // A member we could not reach does not fail the join. Once its entry leaves outgoing_,
    // checkJoin may finish with the members that did answer.
    auto gone = members_.find(out->second);
    if (gone != members_.end()) dropMember(gone);
    outgoing_.erase(out);
    checkJoin();
    return;
  }
  // The id has to be read before peer->data is cleared, because admission and linking store it
  // there. The peer comparison below keeps the end of some other link from removing a member that
  // is now reached over a different one.
  uint32_t member = memberOf(peer);
  peer->data = nullptr;
  auto it = members_.find(member);
  if (member == 0 || it == members_.end() || it->second.peer != peer) return;
  dropMember(it);
  held_.forget(member);
  // After an erase the next player slides into index i, so i moves only when nothing was removed.
  // With owners 3, 3, 5 and member 3 leaving, both removals happen at i = 0. The copy is made
  // first because the notice needs the id and name afterwards.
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
    // Each survivor works this out for itself, without a message. If host 1 leaves members 2 and 3
    // linked to each other, member 3 gets min(3, 2) = 2 and member 2 gets min(2, 3) = 2, so both
    // name member 2.
    for (const auto& [id, m] : members_)
      if (m.linked) next = std::min(next, id);
    hostMember_ = next;
    if (next == myMember_) {
      isHost_ = true;
      // The old host may have given out ids whose news never got here. Jumping both counters ahead
      // leaves a gap, so that ids given out from now on do not collide with those.
      nextPlayer_ += kPlayerIdSkip;
      nextMember_ += kMemberIdSkip;
      queueNotice(Notice::BecameHost);
    }
  }
  // Clearing hadPeers_ makes this a single notice until someone links again, and a session nobody
  // ever joined does not report it. When the host of a two-machine session leaves, the survivor
  // gets BecameHost first and then SessionLost.
  if (open_ && hadPeers_ && linkedCount() == 0) {
    hadPeers_ = false;
    queueNotice(Notice::SessionLost);
  }
}

// The checks run from the cheapest knowledge to the most specific: can it be decoded, is the
// version ours, does it show the link's secret, and only then whether the link belongs to a
// member. onUnlinked and onLinked therefore see only packets that passed the secret check.
void EnetSession::onPacket(ENetPeer* peer, const uint8_t* bytes, size_t size, bool guaranteed) {
  Packet p;
  if (!decode(bytes, size, p)) {
    ++stats_.malformed;
    return;
  }
  // Only the two opening kinds have their version compared, and this comes before the secret
  // check, so a peer of another version gets an answer although no secret is agreed yet.
  bool asks = p.kind == Kind::Hello || p.kind == Kind::PeerHello;
  if (asks && p.version != kVersion) {
    // Told in the form every version reads, so that an older peer knows why.
    ++stats_.refused;
    sendRaw(peer, encodeShortRefuse(kRefusedVersion));
    // The delayed disconnect lets ENet send the queued refusal first; an immediate one could
    // discard it.
    gEnet.enet_peer_disconnect_later(peer, 0);
    return;
  }
  auto secret = secrets_.find(peer);
  // A secret of 0 is refused because 0 means that none is shown. The first opening packet fixes
  // the secret, and every later packet on the link is compared with it.
  if (secret == secrets_.end()) {
    // An incoming link agrees its secret in its first Hello or PeerHello.
    if (!asks || p.secret == 0 || memberOf(peer) != 0) {
      ++stats_.refused;
      return;
    }
    secrets_[peer] = p.secret;
  } else if (p.secret != secret->second) {
    // A host that refuses our version answers before it takes up a secret, as the branch above
    // does, so its refusal cannot show ours. That one packet is accepted without it, and only on
    // the join link while the join is still waiting.
    if (peer == joinPeer_ && join_ == JoinState::Waiting && p.kind == Kind::Refuse &&
        p.secret == 0 && p.reason == kRefusedVersion) {
      std::fprintf(stderr,
                   "kestrix: the session's host speaks another version of the session "
                   "protocol; not joined\n");
      join_ = JoinState::Failed;
      return;
    }
    ++stats_.forged;
    return;
  }
  uint32_t member = memberOf(peer);
  if (member == 0)
    onUnlinked(peer, p);
  else
    onLinked(member, peer, p, guaranteed);
}

// The role of the link decides what it may say: the join link expects Welcome or Refuse, a link we
// opened expects PeerWelcome, and an incoming one must ask with Hello or PeerHello. Anything else
// is counted as refused.
void EnetSession::onUnlinked(ENetPeer* peer, const Packet& p) {
  if (peer == joinPeer_ && join_ == JoinState::Waiting) {
    if (p.kind == Kind::Refuse) {
      join_ = JoinState::Failed;
      return;
    }
    // An unsound Welcome ends the join, while a packet of another kind is only counted and the
    // join goes on waiting.
    if (p.kind != Kind::Welcome || !welcomeIsSound(peer, p)) {
      ++stats_.refused;
      if (p.kind == Kind::Welcome) join_ = JoinState::Failed;  // no host of ours says that
      return;
    }
    myMember_ = p.member;
    hostMember_ = p.hostMember;
    myToken_ = p.token;
    // Player ids start at 1, since 0 in replies_ marks a request that has no answer yet.
    nextPlayer_ = std::max<uint32_t>(p.nextPlayer, 1);
    // Every member keeps this above the ids it has heard of, not only the host, because any of
    // them may take over and start admitting.
    nextMember_ = p.member + 1;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(p.hostMember));
    members_[p.hostMember] = Member{peer, true, 0, kLinkCredit, {}, 0};
    hadPeers_ = true;
    // This many players must still arrive in Roster pieces before the join counts as done.
    rosterLeft_ = p.count;
    join_ = JoinState::Linking;
    for (const MemberEntry& m : p.members) {
      nextMember_ = std::max(nextMember_, m.member + 1);
      ENetAddress a{};
      a.host = m.ip;
      a.port = m.port;
      ENetPeer* link = openLink(a);
      // A member to which no link can be opened is left out of members_ and does not hold up the
      // join.
      if (!link) continue;
      // The joiner opens these links itself, so the token stays 0 and tryLink refuses a PeerHello
      // that claims to come from one of these members.
      members_[m.member] = Member{link, false, 0, kLinkCredit, {}, 0};
      outgoing_[link] = m.member;
    }
    // With no other members and no players, neither a PeerWelcome nor a Roster follows, and this
    // call is what completes the join.
    checkJoin();
    return;
  }
  auto out = outgoing_.find(peer);
  if (out != outgoing_.end()) {
    // The answer must name the very member this link was opened to; another member's id is refused
    // and the link stays pending.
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

bool EnetSession::welcomeIsSound(ENetPeer* peer, const Packet& p) const {
  if (p.member == 0 || p.hostMember == 0 || p.member == p.hostMember) return false;
  // The members a joiner links to are the ones the host's link names, no more than the
  // session can hold, each once, at an address a machine can have, other than the host's.
  if (p.members.size() + 1 > kMaxLinks) return false;  // the host's link, one per member
  std::set<uint32_t> ids;
  std::set<std::pair<uint32_t, uint16_t>> addresses{{peer->address.host, peer->address.port}};
  for (const MemberEntry& m : p.members) {
    uint32_t ip = ENET_NET_TO_HOST_32(m.ip);
    bool unicast = ip != 0 && ip != 0xffffffffu && (ip >> 28) != 0xe && (ip >> 28) != 0xf;
    if (m.member == 0 || m.member == p.member || m.member == p.hostMember || !unicast ||
        m.port == 0 || !ids.insert(m.member).second || !addresses.insert({m.ip, m.port}).second)
      return false;
  }
  return true;
}

// Called wherever outgoing_ or rosterLeft_ may have shrunk. The roster and the members' answers
// travel over different links, so either can be the last to finish.
void EnetSession::checkJoin() {
  if (join_ == JoinState::Linking && outgoing_.empty() && rosterLeft_ == 0) join_ = JoinState::Done;
}

void EnetSession::admit(ENetPeer* peer, const Packet& hello) {
  if (!open_ || !isHost_ || hello.instance != instance_) {
    Packet refuse;
    refuse.kind = Kind::Refuse;
    refuse.reason = kRefusedSession;
    sendTo(peer, refuse);
    gEnet.enet_peer_disconnect_later(peer, 0);
    return;
  }
  uint32_t member = nextMember_++;
  // The same token goes to the joiner in Welcome and to the members in MemberJoined; it is how
  // they recognise the joiner when it links to them.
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
  welcome.count = static_cast<uint32_t>(players_.size());
  Packet joined;
  joined.kind = Kind::MemberJoined;
  joined.member = member;
  joined.ip = peer->address.host;
  joined.port = peer->address.port;
  joined.token = token;
  // The members are told before the joiner, which starts opening links as soon as it has the
  // Welcome. The news can still lose that race, since the links differ; tryLink covers that case.
  sendToMembers(joined);
  sendTo(peer, welcome);
  // The players follow in pieces, each well within the largest packet, in order on the link.
  Packet roster;
  roster.kind = Kind::Roster;
  for (const Player& pl : players_) {
    roster.players.push_back({pl.id, pl.owner, pl.name});
    if (roster.players.size() == kMaxRosterPiece) {
      sendTo(peer, roster);
      roster.players.clear();
    }
  }
  if (!roster.players.empty()) sendTo(peer, roster);
  // The joiner is registered last on purpose. Added earlier, it would receive the news of its own
  // arrival and appear in its own Welcome, which welcomeIsSound rejects.
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(member));
  members_[member] = Member{peer, true, 0, kLinkCredit, {}, 0};
  hadPeers_ = true;
}

void EnetSession::tryLink(ENetPeer* peer, const Packet& hello) {
  if (!open_ || hello.instance != instance_) {
    ++stats_.refused;
    gEnet.enet_peer_disconnect_later(peer, 0);
    return;
  }
  // An unknown member's hello is parked without an answer, and onLinked runs it through here again
  // when MemberJoined arrives.
  auto it = members_.find(hello.member);
  if (it == members_.end()) {
    // The host's news of this member may still be on its way.
    if (waitingHellos_.size() < kMaxLinks) waitingHellos_[peer] = hello;
    return;
  }
  Member& m = it->second;
  // A token works once: linking sets linked and zeroes the token below, so a second PeerHello with
  // the same token ends here.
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
  sendTo(peer, welcome);
}

void EnetSession::addPlayer(const Player& pl, uint32_t request) {
  if (findPlayer(pl.id) != players_.end()) return;
  nextPlayer_ = std::max(nextPlayer_, pl.id + 1);
  // For our own player the entry in replies_ is the answer: 0 while waiting, then the player id,
  // or kNoPlayer after a refusal. No PlayerCreated notice is queued for it.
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
      sendToMembers(gone);
    }
    return;
  }
  players_.push_back(pl);
  queueNotice(Notice::PlayerCreated, pl.id, pl.name);
  // Data its owner sent before the host's news arrived is delivered now, in order.
  held_.release(pl.owner, pl.id, queue_);
}

// Takes the data only if its target, when one is named, is a player of this machine and its source
// belongs to the sending member. Each path that discards the data reports its size through owe.
void EnetSession::deliver(ENetPeer* peer, uint32_t member, const Packet& p, bool guaranteed) {
  if (p.to != 0) {
    auto to = findPlayer(p.to);
    if (to == players_.end() || to->owner != myMember_) {
      ++stats_.refused;
      owe(member, p.dataSize + 64);
      return;
    }
  }
  Queued q;
  q.msg.from = p.from;
  q.msg.to = p.to;
  q.data.assign(p.data, p.data + p.dataSize);
  q.guaranteed = guaranteed;
  q.member = member;
  // Taken now because q is moved away below and the cost is still needed if hold refuses it.
  size_t cost = q.cost();
  auto from = findPlayer(p.from);
  if (from != players_.end()) {
    if (from->owner != member) {
      ++stats_.spoofed;
      owe(member, cost);
      return;
    }
    enqueue(peer, std::move(q));
    return;
  }
  // The source is not known yet. Data comes over its owner's link and the announcement over the
  // host's, so either may be first; the data is held until addPlayer releases it.
  if (!held_.hold(member, std::move(q))) {
    ++stats_.spoofed;
    owe(member, cost);
  }
}

void EnetSession::onLinked(uint32_t member, ENetPeer* peer, const Packet& p, bool guaranteed) {
  switch (p.kind) {
    case Kind::Data:
      deliver(peer, member, p, guaranteed);
      break;
    case Kind::MemberJoined: {
      if (member != hostMember_ || p.member == 0 || p.member == myMember_ ||
          members_.count(p.member)) {
        ++stats_.refused;
        break;
      }
      // The newcomer is known but not linked: it has no peer yet, only the token its PeerHello
      // must show.
      members_[p.member] = Member{nullptr, false, p.token, kLinkCredit, {}, 0};
      nextMember_ = std::max(nextMember_, p.member + 1);
      for (auto it = waitingHellos_.begin(); it != waitingHellos_.end(); ++it) {
        if (it->second.member == p.member) {
          ENetPeer* waiting = it->first;
          // Copied because erasing the entry would leave tryLink with a dangling reference. The
          // loop must also stop after the erase, as the iterator is no longer valid.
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
      if (playersOf(member) >= settings_.playersPerMachine) {
        Packet no;
        no.kind = Kind::PlayerRefused;
        no.request = p.request;
        sendTo(peer, no);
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
      // The requester gets this as well and finds its waiting request by the number. Other members
      // ignore the number, since the owner is not theirs.
      sendToMembers(added);
      break;
    }
    case Kind::PlayerRefused: {
      auto wanted = replies_.find(p.request);
      if (member != hostMember_ || wanted == replies_.end() || wanted->second != 0) {
        ++stats_.refused;
        break;
      }
      wanted->second = kNoPlayer;
      break;
    }
    case Kind::Credit: {
      Member& m = members_[member];
      // The cap keeps repeated grants from piling up: a link at 3 * kLinkCredit that is granted 2
      // * kLinkCredit more ends at 4.
      m.credit = std::min(m.credit + p.count, 4 * kLinkCredit);
      flushBacklog(m);
      break;
    }
    case Kind::Roster: {
      // A piece larger than what is still due is refused whole, which also keeps the unsigned
      // subtraction below from wrapping. With 2 players left, a piece of 3 changes nothing.
      if (member != hostMember_ || p.players.size() > rosterLeft_) {
        ++stats_.refused;
        break;
      }
      for (const PlayerEntry& e : p.players) {
        if (findPlayer(e.id) == players_.end()) players_.push_back({e.id, e.owner, e.name});
        nextPlayer_ = std::max(nextPlayer_, e.id + 1);
      }
      // Players already known count too; otherwise the total would never reach 0 and the join
      // would not finish.
      rosterLeft_ -= static_cast<uint32_t>(p.players.size());
      checkJoin();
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
      // Removal is accepted only over the owner's link, not even from the host for someone else's
      // player.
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
        // Cleared so that the disconnect that may follow does not queue a second SessionLost.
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
