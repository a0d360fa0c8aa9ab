// The session service: named multiplayer sessions over UDP, with players whose ids the host
// assigns, guaranteed and plain delivery of data blocks from player to player, and the system
// notices a session raises (player created or destroyed, session lost, this machine now host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx::platform::net {

using PlayerId = uint32_t;  // never 0 for a player; 0 addresses every player

constexpr uint16_t kDefaultPort = 24601;
constexpr size_t kMaxNameLength = 255;       // longer session and player names are cut
constexpr size_t kMaxMessageSize = 1 << 20;  // largest data block one send may carry

// System notices, as the `type` of a received system message.
enum class Notice : uint32_t {
  PlayerCreated = 3,
  PlayerDestroyed = 5,
  SessionLost = 0x31,
  BecameHost = 0x101,
};

struct Settings {
  uint16_t port = kDefaultPort;  // first port a host tries; the port a join uses by default
  uint16_t portSpan = 16;        // a host tries port .. port + span - 1; enumeration asks them all
  // Where a search of the local network sends its query (a search without an address).
  std::string broadcastAddress = "255.255.255.255";
  // Time without an answer after which a peer counts as gone (0: 5 to 30 seconds, by how
  // the link has been answering).
  uint32_t timeoutMs = 0;
  uint32_t enumWaitMs = 400;      // how long an enumeration collects answers
  uint32_t connectWaitMs = 3000;  // how long joining waits for the host and the other members
  // How long an incoming link may take to finish the session's handshake before it is dropped.
  uint32_t handshakeMs = 2000;
  // Players one machine may have in a session: CreatePlayer beyond it gives 0, and a host
  // grants no member more.
  uint32_t playersPerMachine = 64;
  // Bytes of messages held for the program until it receives them. Past it, plain messages are
  // dropped and the links whose messages wait are no longer read, so that their senders are
  // held back by the transport; guaranteed messages are never dropped.
  uint32_t heldBytes = 4 << 20;

  // Defaults, overridden by KESTRIX_NET_PORT, KESTRIX_NET_BROADCAST, KESTRIX_NET_TIMEOUT_MS,
  // KESTRIX_NET_ENUM_MS, KESTRIX_NET_HANDSHAKE_MS, KESTRIX_NET_PLAYERS and
  // KESTRIX_NET_HELD_BYTES where they are set.
  static Settings fromEnvironment();
};

// A session found by an enumeration.
struct SessionInfo {
  uint64_t instance = 0;  // unique per session; what a join names
  std::string name;
  std::string address;  // "ip:port" it answered from
  uint32_t players = 0;
};

// A player as an enumeration reports it.
struct PlayerInfo {
  PlayerId id = 0;
  std::string name;
  bool local = false;  // created through this session object
};

// One received message. A system message has from 0 and its notice in `notice`, with `player`
// and `playerName` for the player notices; a data message has from, to and its block.
struct Received {
  PlayerId from = 0;
  PlayerId to = 0;
  Notice notice = Notice::SessionLost;
  PlayerId player = 0;
  std::string playerName;
  size_t size = 0;  // bytes of the data block
};

enum class RecvResult {
  Ok,              // a message was taken from the queue
  BufferTooSmall,  // the next data block needs `size` bytes; it stays queued
  NoMessage,       // the queue is empty
  Failed,          // no open session
};

// Counters of what the service has refused to trust, and of what it holds for the program.
struct Stats {
  uint64_t malformed = 0;   // packets that failed to decode, truncated or oversized
  uint64_t spoofed = 0;     // data claiming a player its connection did not create
  uint64_t refused = 0;     // control packets from a peer with no right to send them
  uint64_t forged = 0;      // session packets that did not show their link's secret
  uint64_t unfinished = 0;  // links dropped or turned away for not finishing the handshake
  uint64_t dropped = 0;     // plain messages dropped because too much was held for the program
  uint64_t heldBytes = 0;   // bytes held for the program now
  uint64_t heldPeak = 0;    // the most bytes held for the program at once
};

// One session object: bound to a connection (an address or the local network), it lists the
// sessions there, then creates or joins one. All network work runs on a thread of its own, so
// peers are kept alive and joiners admitted while the program does not poll; every method is
// called from the program's thread.
class Session {
 public:
  virtual ~Session() = default;

  // Binds the object to a connection: an empty address for hosting or for a search of the
  // local network, else "host" or "host:port" (the default port when none is given).
  virtual bool initializeConnection(const std::string& address) = 0;
  // The sessions found at the connection's address (every port of the host span when the
  // address named none), or by broadcast when it has no address. Blocks for enumWaitMs.
  virtual bool enumSessions(std::vector<SessionInfo>& found) = 0;
  // Creates a session under name (cut to kMaxNameLength), on the first free port of the span.
  virtual bool openCreate(const std::string& name) = 0;
  // Joins the session with this instance id among those the last enumeration found.
  virtual bool openJoin(uint64_t instance) = 0;
  // Every player in the session, in the order the session learned of them.
  virtual bool enumPlayers(const std::function<void(const PlayerInfo&)>& each) = 0;
  // A new local player; 0 on failure. The host assigns the id.
  virtual PlayerId createPlayer(const std::string& name) = 0;
  // Destroys a player of this machine; false for any other.
  virtual bool destroyPlayer(PlayerId id) = 0;
  // Sends a data block from a local player to a player or to all (to 0); guaranteed delivery
  // is in order and without loss or duplicates between a pair of players.
  virtual bool send(PlayerId from, PlayerId to, bool guaranteed, const void* data, size_t size) = 0;
  // Takes the next message into msg, its data block into buffer (capacity bytes).
  virtual RecvResult receive(Received& msg, void* buffer, size_t capacity) = 0;
  // Leaves the session; the object can be bound again.
  virtual void close() = 0;

  virtual bool isHost() const = 0;
  virtual uint16_t port() const = 0;  // the port the session's socket uses, 0 without one
  virtual Stats stats() const = 0;
};

// A fresh session object, or null when the network cannot be used. While a run is recorded
// every answer of the session goes into the recording; while one is replayed the answers come
// from it and no network is used (session_tape.cpp).
std::unique_ptr<Session> createSession(const Settings& settings);
// The session over the network itself.
std::unique_ptr<Session> createLiveSession(const Settings& settings);

}  // namespace kx::platform::net
