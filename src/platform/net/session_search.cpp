// The local-network search of the session over ENet: a searcher sends a query to the span of
// ports (broadcast, or to one address) and collects the answers; a host answers queries on its
// own socket, before ENet sees the datagram.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/net/enet_address.h"
#include "platform/net/enet_library.h"
#include "platform/net/session_enet.h"

namespace kx::platform::net::enet {

using namespace protocol;

// Sees each datagram before ENet does. Returning 1 means it is dealt with and ENet must ignore it;
// 0 passes it on as ordinary traffic.
int EnetSession::intercept(ENetHost* host) {
  const uint8_t* bytes = host->receivedData;
  size_t size = host->receivedDataLength;
  if (size >= 2) {
    // A datagram for no peer yet asks for a new link: an address with links enough still in
    // the handshake gets no more, so that no one address can take every slot.
    uint16_t head = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    // Removing the flag and session bits leaves the 12-bit peer id. A head of 0x8FFF becomes
    // 0xFFF, the id ENet uses before a peer has one, while a search packet starting with "KX"
    // (0x4B58) becomes 0xB58 and is not taken for a link request.
    uint16_t peerId = head & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID &&
        unfinishedFrom(host->receivedAddress.host) >= kUnfinishedPerSource) {
      ++stats_.unfinished;
      return 1;
    }
  }
  if (size < 4 || std::memcmp(bytes, "KXSV", 4) != 0) return 0;
  Packet p;
  if (!decode(bytes, size, p)) {
    ++stats_.malformed;
    return 1;
  }
  // Even a packet that gets no answer is kept from ENet, because it is not in ENet's format.
  if (p.kind != Kind::SearchQuery || !open_ || !isHost_) return 1;
  Packet reply;
  reply.kind = Kind::SearchReply;
  reply.request = p.request;
  reply.instance = instance_;
  reply.count = static_cast<uint32_t>(players_.size());
  reply.name = name_;
  std::vector<uint8_t> out = encode(reply);
  ENetBuffer buf{out.data(), out.size()};
  // Sent from the session's own socket, so the source address the searcher records is the one this
  // host listens on.
  gEnet.enet_socket_send(host->socket, &host->receivedAddress, &buf, 1);
  return 1;
}

// Blocks the caller for up to enumWaitMs. When it returns false, found is empty and lastFound_
// keeps the earlier result.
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
  // The sum is computed in 32 bits, so it cannot wrap to low ports. Starting at 65530 with a span
  // of 16, the loop sends to 65530 through 65535 and stops.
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
    // The time left is cut to whole milliseconds, so the last fraction, say 0.7 ms, counts as 0
    // and ends the search.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // A single port was asked, so the first answer is enough and the rest of the wait is skipped.
    if (explicitPort && !list.empty()) break;
    enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
    if (gEnet.enet_socket_wait(sock, &cond, static_cast<enet_uint32>(left.count())) < 0) break;
    if (!(cond & ENET_SOCKET_WAIT_RECEIVE)) continue;
    // Drains everything that has arrived before waiting again; the socket is non-blocking, so an
    // empty one ends the loop instead of stalling past the deadline.
    for (;;) {
      ENetAddress from{};
      ENetBuffer buf{in, sizeof in};
      int n = gEnet.enet_socket_receive(sock, &from, &buf, 1);
      if (n <= 0) break;
      Packet reply;
      if (!decode(in, static_cast<size_t>(n), reply) || reply.kind != Kind::SearchReply ||
          reply.request != query.request)
        continue;
      // An instance may answer more than once, and the first answer fixes the address it is listed
      // under.
      bool seen = std::any_of(list.begin(), list.end(),
                              [&](const auto& e) { return e.first.instance == reply.instance; });
      if (seen) continue;
      SessionInfo info{reply.instance, reply.name, addressText(from), reply.count};
      list.emplace_back(info, from);
    }
  }
  gEnet.enet_socket_destroy(sock);
  for (const auto& e : list) found.push_back(e.first);
  // The lock is taken only now, after the wait. found was filled first because the move empties
  // list.
  std::lock_guard lock(mu_);
  lastFound_ = std::move(list);
  return true;
}

}  // namespace kx::platform::net::enet
