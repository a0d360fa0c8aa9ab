// The links themselves, below the membership protocol: which incoming links are still in the
// handshake and how long they may stay so, and holding back the links whose messages wait for
// the program.
#include <algorithm>

#include "platform/net/enet_library.h"
#include "platform/net/session_enet.h"

namespace kx::platform::net::enet {

bool EnetSession::unfinished(const ENetPeer* peer) const {
  switch (peer->state) {
    case ENET_PEER_STATE_DISCONNECTED:
    case ENET_PEER_STATE_ZOMBIE:
      return false;
    default:
      break;
  }
  auto* self = const_cast<ENetPeer*>(peer);
  if (self == joinPeer_ || outgoing_.count(self)) return false;  // ours, timed by openJoin
  switch (peer->state) {
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
      return true;  // the transport's own handshake is not done
    default:
      return memberOf(self) == 0;  // ours is not
  }
}

size_t EnetSession::unfinishedFrom(uint32_t ip) const {
  size_t n = 0;
  for (size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].address.host == ip && unfinished(&host_->peers[i])) ++n;
  return n;
}

void EnetSession::expireUnfinished() {
  auto now = Clock::now();
  auto limit = std::chrono::milliseconds(settings_.handshakeMs);
  for (size_t i = 0; i < host_->peerCount && i < pending_.size(); ++i) {
    ENetPeer* peer = &host_->peers[i];
    Pending& slot = pending_[i];
    if (!unfinished(peer)) {
      slot = Pending{};
      continue;
    }
    if (slot.since == Clock::time_point{} || slot.connectId != peer->connectID) {
      slot = Pending{peer->connectID, now};
      continue;
    }
    if (now - slot.since < limit) continue;
    ++stats_.unfinished;
    slot = Pending{};
    forgetLink(peer);
    if (peer->state == ENET_PEER_STATE_CONNECTED)
      gEnet.enet_peer_disconnect_now(peer, 0);
    else
      gEnet.enet_peer_reset(peer);  // it never got as far as an event: nothing to tell
  }
}

// ENet hands a peer's packets out only while the peer sits on the host's dispatch queue, and
// puts it there only when its needs-dispatch flag is clear. A held link is taken off the queue
// with the flag left set, its node linked to itself (so that ENet's own removal of it, on a
// reset, changes nothing): its packets then wait inside ENet, which takes no more from it once
// maximumWaitingData is reached, and the sender's guaranteed data waits for acknowledgement.
void EnetSession::holdBack(ENetPeer* peer) {
  if (!peer || !heldLinks_.insert(peer).second) return;
  ENetListNode* node = &peer->dispatchList;
  if ((peer->flags & ENET_PEER_FLAG_NEEDS_DISPATCH) && node->next != node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
  }
  node->next = node->previous = node;
  peer->flags |= ENET_PEER_FLAG_NEEDS_DISPATCH;
}

void EnetSession::resumeHeld(bool all) {
  for (auto it = heldLinks_.begin(); it != heldLinks_.end();) {
    ENetPeer* peer = *it;
    bool live = peer->state == ENET_PEER_STATE_CONNECTED;
    if (!all && live) {
      ++it;
      continue;
    }
    it = heldLinks_.erase(it);
    if (!live) {
      // Going: what it sent and ENet already took is delivered before the news that it left.
      enet_uint8 channel = 0;
      while (ENetPacket* packet = gEnet.enet_peer_receive(peer, &channel)) {
        onPacket(peer, packet->data, packet->dataLength,
                 (packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
        gEnet.enet_packet_destroy(packet);
      }
      heldLinks_.erase(peer);  // delivering may have held it again
    }
    ENetListNode* node = &peer->dispatchList;
    if ((peer->flags & ENET_PEER_FLAG_NEEDS_DISPATCH) && node->next == node) {
      ENetListNode* end = &host_->dispatchQueue.sentinel;
      node->next = end;
      node->previous = end->previous;
      end->previous->next = node;
      end->previous = node;
    }
    it = heldLinks_.lower_bound(peer);
  }
}

}  // namespace kx::platform::net::enet
