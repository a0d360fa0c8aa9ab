// The session service's packets: what machines in a session say to each other over their
// links, and the raw datagrams of a session search. Decoding trusts nothing: a packet that is
// truncated, too long, carries an unknown kind or an over-long name is refused whole. Every
// packet of a link carries that link's secret, which the side opening the link draws and sends
// in its Hello or PeerHello: a datagram forged without sight of the link cannot show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::platform::net::protocol {

constexpr uint32_t kVersion = 2;
constexpr size_t kMaxMembers = 256;      // machines a Welcome may list
constexpr size_t kMaxRosterPiece = 128;  // players one Roster packet may list
constexpr size_t kMaxPlayers = 65536;    // players a Welcome may announce in Roster pieces
constexpr size_t kMaxPacketSize = (1 << 20) + 64;
constexpr size_t kMaxName = 255;

// Why a Hello or PeerHello is refused.
enum Refusal : uint8_t {
  kRefusedSession = 1,  // no such session here, or it is not taking joiners
  kRefusedVersion = 2,  // the asker speaks another version of this protocol
};

enum class Kind : uint8_t {
  Hello = 1,           // joiner to host: instance it wants to join
  Welcome = 2,         // host to joiner: its member id and token, the members, how many players
  Refuse = 3,          // host to joiner: not admitted, and why
  PeerHello = 4,       // joiner to another member: its member id and the token the host gave it
  PeerWelcome = 5,     // member to joiner: the link is accepted
  MemberJoined = 6,    // host to members: a machine was admitted, with the token it will show
  CreatePlayer = 7,    // member to host: a player is wanted under a name
  PlayerAdded = 8,     // host to every member: a player with its id and owning machine
  PlayerRemoved = 9,   // owner to every member: one of its players is gone
  Data = 10,           // a data block from a player to a player (or to all)
  SearchQuery = 11,    // raw datagram: which sessions are here?
  SearchReply = 12,    // raw datagram: a session answering a query
  Roster = 13,         // host to joiner, after its Welcome: a piece of the list of players
  PlayerRefused = 14,  // host to member: no player for that request (its machine has its most)
  Credit = 15,         // receiver to sender: its program took this many more bytes of data
};

struct MemberEntry {
  uint32_t member = 0;
  uint32_t ip = 0;  // as the host's socket saw it, in network order
  uint16_t port = 0;
};

struct PlayerEntry {
  uint32_t id = 0;
  uint32_t owner = 0;  // member id of the machine that created it
  std::string name;
};

struct Packet {
  Kind kind = Kind::Data;
  uint32_t version = kVersion;  // Hello and PeerHello: the asker's; other fields unread if not ours
  uint64_t secret = 0;          // every link packet (a short Refuse has none)
  uint64_t instance = 0;        // Hello, PeerHello, SearchReply
  uint64_t token = 0;           // Welcome, PeerHello, MemberJoined
  uint32_t member = 0;          // Welcome (the joiner's), PeerHello and PeerWelcome (the sender's),
                                // MemberJoined (the new one's), PlayerAdded (the owner)
  uint32_t hostMember = 0;      // Welcome
  uint32_t nextPlayer = 0;      // Welcome: the ids below this one have been given out
  uint32_t ip = 0;              // MemberJoined
  uint16_t port = 0;            // MemberJoined
  uint32_t request = 0;         // CreatePlayer, PlayerAdded (0: not asked by its owner),
                                // PlayerRefused, Search*
  uint32_t player = 0;          // PlayerAdded, PlayerRemoved
  uint32_t from = 0;            // Data
  uint32_t to = 0;              // Data
  uint32_t count = 0;           // SearchReply: players in the session; Welcome: players in Rosters;
                                // Credit: bytes
  uint8_t reason = 0;           // Refuse
  std::string name;             // Welcome (session), CreatePlayer, PlayerAdded, SearchReply
  std::vector<MemberEntry> members;  // Welcome: every other member, host included
  std::vector<PlayerEntry> players;  // Roster
  const uint8_t* data = nullptr;     // Data: the block, pointing into the decoded bytes
  size_t dataSize = 0;
};

// Fills out from bytes; false (out unspecified) for anything that is not one valid packet.
bool decode(const uint8_t* bytes, size_t size, Packet& out);

// The bytes of a packet; names longer than kMaxName are cut.
std::vector<uint8_t> encode(const Packet& packet);

// The Refuse that any version of this protocol reads: a kind and a reason, no secret. Sent to
// an asker whose version is not ours.
std::vector<uint8_t> encodeShortRefuse(uint8_t reason);

// Header of a Data packet, to which the block is appended (saves a copy of large blocks).
std::vector<uint8_t> encodeDataHeader(uint64_t secret, uint32_t from, uint32_t to);

// Cuts a name to kMaxName bytes.
std::string cutName(const std::string& name);

}  // namespace kx::platform::net::protocol
