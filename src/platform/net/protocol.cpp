// Encoding and decoding of the session service's packets: little-endian numbers, names as a
// length byte and their bytes, lists with a count in front. Search datagrams travel outside
// the links and start with a magic word, so a stray datagram is never taken for one.
#include "platform/net/protocol.h"

#include <cstring>

namespace kx::platform::net::protocol {
namespace {

// encode puts these bytes before both search kinds, and decode compares them before it reads a
// kind.
constexpr uint8_t kMagic[4] = {'K', 'X', 'S', 'V'};

// Appends each number lowest byte first, whatever the machine's own byte order: u16 of 0x1234
// gives 0x34, 0x12.
class Writer {
 public:
  void u8(uint8_t v) { out.push_back(v); }
  void u16(uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void name(const std::string& s) {
    // Longer names are cut, not refused. The length goes out as one byte, so kMaxName must not
    // exceed 255.
    size_t n = s.size() < kMaxName ? s.size() : kMaxName;
    u8(static_cast<uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::vector<uint8_t> out;
};

// A cursor over bytes it does not own. Every read checks what is left before touching memory and
// returns false when too little remains, so decode can chain reads with || and stop at the first
// failure.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool u8(uint8_t& v) {
    if (n_ < 1) return false;
    v = *p_++;
    --n_;
    return true;
  }
  bool u16(uint16_t& v) {
    if (n_ < 2) return false;
    v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    n_ -= 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (n_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    n_ -= 4;
    return true;
  }
  bool u64(uint64_t& v) {
    if (n_ < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    n_ -= 8;
    return true;
  }
  bool name(std::string& s) {
    uint8_t len;
    // On a length greater than the rest, the length byte is already consumed, so the caller has to
    // give up the packet.
    if (!u8(len) || n_ < len) return false;
    s.assign(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    n_ -= len;
    return true;
  }
  // Accepts a list count only if that many entries of the smallest size could still fit, so a
  // short packet cannot cause a large resize. With minEntry 10, a count of 5 needs at least 50
  // bytes left.
  bool count(uint32_t& v, size_t max, size_t minEntry) {
    return u32(v) && v <= max && static_cast<size_t>(v) * minEntry <= n_;
  }
  const uint8_t* at() const { return p_; }
  size_t left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// Reads what follows the magic word: version, kind and request, then the reply's own fields.
// Another version is refused outright here, unlike in the Hello kinds.
bool decodeSearch(Reader& r, Packet& out) {
  uint32_t version;
  uint8_t kind = 0;
  if (!r.u32(version) || version != kVersion || !r.u8(kind) || !r.u32(out.request)) return false;
  out.kind = static_cast<Kind>(kind);
  if (out.kind == Kind::SearchQuery) return r.left() == 0;
  if (out.kind != Kind::SearchReply) return false;
  return r.u64(out.instance) && r.u32(out.count) && r.name(out.name) && r.left() == 0;
}

}  // namespace

std::string cutName(const std::string& name) {
  return name.size() <= kMaxName ? name : name.substr(0, kMaxName);
}

// On false, out may be partly filled and must not be used. On true, only the fields its kind
// carries are meaningful, since others such as name or count can keep values from an earlier
// decode.
bool decode(const uint8_t* bytes, size_t size, Packet& out) {
  if (!bytes || size == 0 || size > kMaxPacketSize) return false;
  Reader r(bytes, size);
  if (size >= 4 && std::memcmp(bytes, kMagic, 4) == 0) {
    // This read only steps over the four bytes already compared.
    uint32_t magic = 0;
    r.u32(magic);
    return decodeSearch(r, out);
  }
  uint8_t kind = 0;
  r.u8(kind);
  out.kind = static_cast<Kind>(kind);
  out.version = kVersion;
  out.secret = 0;
  // A Packet may be reused, so lists and the data pointer from the previous one are cleared.
  out.members.clear();
  out.players.clear();
  out.data = nullptr;
  out.dataSize = 0;
  if (out.kind == Kind::Hello || out.kind == Kind::PeerHello) {
    // The version comes first, so that an asker of another version can be told so.
    if (!r.u32(out.version)) return false;
    // Succeeds with only the kind and version read and the secret left at 0. The caller must
    // compare the version before using any other field.
    if (out.version != kVersion) return true;
  }
  // Size tells the two forms apart: the short one is kind and reason, while the long one has the
  // 8-byte secret between them, 10 bytes in all.
  if (out.kind == Kind::Refuse && size == 2) return r.u8(out.reason);  // the short form
  if (!r.u64(out.secret)) return false;
  switch (out.kind) {
    case Kind::Hello:
      if (!r.u64(out.instance)) return false;
      break;
    case Kind::Welcome: {
      uint32_t members;
      // A member entry is always 10 bytes: two u32 and a u16.
      if (!r.u32(out.member) || !r.u32(out.hostMember) || !r.u64(out.token) ||
          !r.u32(out.nextPlayer) || !r.name(out.name) || !r.count(members, kMaxMembers, 10))
        return false;
      out.members.resize(members);
      for (MemberEntry& m : out.members)
        if (!r.u32(m.member) || !r.u32(m.ip) || !r.u16(m.port)) return false;
      if (!r.u32(out.count) || out.count > kMaxPlayers) return false;
      break;
    }
    case Kind::Roster: {
      uint32_t players;
      // The smallest player entry is 9 bytes: two u32 and the length byte of an empty name. An
      // empty roster is refused.
      if (!r.count(players, kMaxRosterPiece, 9) || players == 0) return false;
      out.players.resize(players);
      for (PlayerEntry& p : out.players)
        if (!r.u32(p.id) || !r.u32(p.owner) || !r.name(p.name) || p.id == 0) return false;
      break;
    }
    case Kind::Refuse:
      if (!r.u8(out.reason)) return false;
      break;
    case Kind::PeerHello:
      if (!r.u64(out.instance) || !r.u32(out.member) || !r.u64(out.token)) return false;
      break;
    case Kind::PeerWelcome:
      if (!r.u32(out.member)) return false;
      break;
    case Kind::MemberJoined:
      if (!r.u32(out.member) || !r.u32(out.ip) || !r.u16(out.port) || !r.u64(out.token))
        return false;
      break;
    case Kind::CreatePlayer:
      if (!r.u32(out.request) || !r.name(out.name)) return false;
      break;
    case Kind::PlayerRefused:
      if (!r.u32(out.request)) return false;
      break;
    case Kind::Credit:
      if (!r.u32(out.count)) return false;
      break;
    case Kind::PlayerAdded:
      if (!r.u32(out.player) || !r.u32(out.member) || !r.u32(out.request) || !r.name(out.name) ||
          out.player == 0)
        return false;
      break;
    case Kind::PlayerRemoved:
      if (!r.u32(out.player) || out.player == 0) return false;
      break;
    case Kind::Data:
      // Player 0 cannot be a sender, and the block may be at most 1,048,576 bytes.
      if (!r.u32(out.from) || !r.u32(out.to) || out.from == 0 || r.left() > (1u << 20))
        return false;
      // The block is not copied: out.data points into the caller's bytes and is valid only as long
      // as they are. It takes all the rest, so the check for leftover bytes is skipped.
      out.data = r.at();
      out.dataSize = r.left();
      return true;
    default:
      return false;  // search kinds come only with the magic word
  }
  // Leftover bytes mean the packet does not have the layout of its kind, so it is refused.
  return r.left() == 0;
}

// The fields must be written in exactly the order decode reads them. Apart from cutting names, no
// limits are applied here, so a list longer than decode accepts is still encoded and then refused
// by the receiver.
std::vector<uint8_t> encode(const Packet& p) {
  Writer w;
  if (p.kind == Kind::SearchQuery || p.kind == Kind::SearchReply) {
    for (uint8_t b : kMagic) w.u8(b);
    w.u32(kVersion);
    w.u8(static_cast<uint8_t>(p.kind));
    w.u32(p.request);
    if (p.kind == Kind::SearchReply) {
      w.u64(p.instance);
      w.u32(p.count);
      w.name(p.name);
    }
    // out is a member of w, not a local variable, so without the move the return would copy the
    // bytes.
    return std::move(w.out);
  }
  w.u8(static_cast<uint8_t>(p.kind));
  // The version goes before the secret, where decode can check it before depending on the rest of
  // the layout.
  if (p.kind == Kind::Hello || p.kind == Kind::PeerHello) w.u32(kVersion);
  w.u64(p.secret);
  switch (p.kind) {
    case Kind::Hello:
      w.u64(p.instance);
      break;
    case Kind::Welcome:
      w.u32(p.member);
      w.u32(p.hostMember);
      w.u64(p.token);
      w.u32(p.nextPlayer);
      w.name(p.name);
      w.u32(static_cast<uint32_t>(p.members.size()));
      for (const MemberEntry& m : p.members) {
        w.u32(m.member);
        w.u32(m.ip);
        w.u16(m.port);
      }
      w.u32(p.count);
      break;
    case Kind::Roster:
      w.u32(static_cast<uint32_t>(p.players.size()));
      for (const PlayerEntry& e : p.players) {
        w.u32(e.id);
        w.u32(e.owner);
        w.name(e.name);
      }
      break;
    case Kind::Refuse:
      w.u8(p.reason);
      break;
    case Kind::PeerHello:
      w.u64(p.instance);
      w.u32(p.member);
      w.u64(p.token);
      break;
    case Kind::PeerWelcome:
      w.u32(p.member);
      break;
    case Kind::MemberJoined:
      w.u32(p.member);
      w.u32(p.ip);
      w.u16(p.port);
      w.u64(p.token);
      break;
    case Kind::CreatePlayer:
      w.u32(p.request);
      w.name(p.name);
      break;
    case Kind::PlayerRefused:
      w.u32(p.request);
      break;
    case Kind::Credit:
      w.u32(p.count);
      break;
    case Kind::PlayerAdded:
      w.u32(p.player);
      w.u32(p.member);
      w.u32(p.request);
      w.name(p.name);
      break;
    case Kind::PlayerRemoved:
      w.u32(p.player);
      break;
    case Kind::Data:
      w.u32(p.from);
      w.u32(p.to);
      w.out.insert(w.out.end(), p.data, p.data + p.dataSize);
      break;
    // Any other kind goes out as kind and secret alone, which decode refuses.
    default:
      break;
  }
  return std::move(w.out);
}

// Carries no secret, and its two bytes are what decode recognises as the short form.
std::vector<uint8_t> encodeShortRefuse(uint8_t reason) {
  return {static_cast<uint8_t>(Kind::Refuse), reason};
}

// Writes the same 17 bytes (1 + 8 + 4 + 4) that encode puts before a Data block, so the block's
// bytes appended to them make a complete packet.
std::vector<uint8_t> encodeDataHeader(uint64_t secret, uint32_t from, uint32_t to) {
  Writer w;
  w.u8(static_cast<uint8_t>(Kind::Data));
  w.u64(secret);
  w.u32(from);
  w.u32(to);
  return std::move(w.out);
}

}  // namespace kx::platform::net::protocol
