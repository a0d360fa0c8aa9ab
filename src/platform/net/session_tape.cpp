// The session as the outside world of a recorded or replayed run: every answer the session
// gives the program (results, sessions and players found, received messages, its state) passes
// through the run's recording, and a replay gives the recorded answers back without a network.
#include <cstring>

#include "platform/net/session.h"
#include "platform/system/outside_world.h"

namespace kx::platform::net {
namespace {

// Every scalar answer in this file goes through here as an int64_t. The live callable is the only
// place that touches the real session, so a replay can run with no session behind it.
int64_t tapeNumber(const std::function<int64_t()>& live) {
  return outsideValue(Reading::Value, live);
}

// Stored as 1 or 0, and any non-zero number reads back as true.
bool tapeFlag(const std::function<bool()>& live) {
  return tapeNumber([&] { return live() ? 1 : 0; }) != 0;
}

// Carries the text as raw bytes with its length, so embedded zero bytes survive the round trip.
std::string tapeText(const std::function<std::string()>& live) {
  std::vector<uint8_t> bytes;
  outsideBytes(bytes, [&](std::vector<uint8_t>& out) {
    std::string s = live();
    out.assign(s.begin(), s.end());
    return true;
  });
  return std::string(bytes.begin(), bytes.end());
}

// Each method must make the same sequence of tape calls in a recording and in its replay, because
// answers are matched by order. Anything that decides how many calls follow, such as a count or a
// result code, must therefore itself come from the tape.
class TapedSession final : public Session {
 public:
  // live is null while replaying.
  explicit TapedSession(std::unique_ptr<Session> live) : live_(std::move(live)) {}

  bool initializeConnection(const std::string& address) override {
    return tapeFlag([&] { return live_->initializeConnection(address); });
  }

  bool enumSessions(std::vector<SessionInfo>& found) override {
    std::vector<SessionInfo> got;
    bool ok = tapeFlag([&] { return live_->enumSessions(got); });
    // On replay got stays empty, so the loop bound has to be the taped count, and got[i] may be
    // read only inside the callables.
    size_t n = static_cast<size_t>(tapeNumber([&] { return static_cast<int64_t>(got.size()); }));
    found.clear();
    // A count above 4096 skips the loop entirely instead of cutting it short: 5000 sessions leave
    // found empty while ok is still returned. Recording and replay test the same count, so they
    // stay in step.
    for (size_t i = 0; i < n && n <= 4096; ++i) {
      SessionInfo s;
      // The 64-bit instance passes through a signed number and back with its bits unchanged; a
      // value with all bits set travels as -1.
      s.instance =
          static_cast<uint64_t>(tapeNumber([&] { return static_cast<int64_t>(got[i].instance); }));
      s.name = tapeText([&] { return got[i].name; });
      s.address = tapeText([&] { return got[i].address; });
      s.players = static_cast<uint32_t>(tapeNumber([&] { return got[i].players; }));
      found.push_back(std::move(s));
    }
    return ok;
  }

  bool openCreate(const std::string& name) override {
    return tapeFlag([&] { return live_->openCreate(name); });
  }
  bool openJoin(uint64_t instance) override {
    return tapeFlag([&] { return live_->openJoin(instance); });
  }

  // Players are gathered first and handed to each afterwards, in taped order, so the callback runs
  // after the live enumeration has finished and sees the same values in both modes.
  bool enumPlayers(const std::function<void(const PlayerInfo&)>& each) override {
    std::vector<PlayerInfo> got;
    bool ok = tapeFlag(
        [&] { return live_->enumPlayers([&](const PlayerInfo& p) { got.push_back(p); }); });
    size_t n = static_cast<size_t>(tapeNumber([&] { return static_cast<int64_t>(got.size()); }));
    for (size_t i = 0; i < n && n <= 65536; ++i) {
      PlayerInfo p;
      p.id = static_cast<PlayerId>(tapeNumber([&] { return got[i].id; }));
      p.name = tapeText([&] { return got[i].name; });
      p.local = tapeFlag([&] { return got[i].local; });
      each(p);
    }
    return ok;
  }

  PlayerId createPlayer(const std::string& name) override {
    return static_cast<PlayerId>(tapeNumber([&] { return live_->createPlayer(name); }));
  }
  bool destroyPlayer(PlayerId id) override {
    return tapeFlag([&] { return live_->destroyPlayer(id); });
  }
  // Only the success flag is taped; the outgoing data is not, and a replay sends nothing.
  bool send(PlayerId from, PlayerId to, bool guaranteed, const void* data, size_t size) override {
    return tapeFlag([&] { return live_->send(from, to, guaranteed, data, size); });
  }

  RecvResult receive(Received& msg, void* buffer, size_t capacity) override {
    Received got;
    const auto result = static_cast<RecvResult>(
        tapeNumber([&] { return static_cast<int64_t>(live_->receive(got, buffer, capacity)); }));
    // Other results end here with msg untouched and nothing more on the tape.
    if (result != RecvResult::Ok && result != RecvResult::BufferTooSmall) return result;
    msg.size = static_cast<size_t>(tapeNumber([&] { return static_cast<int64_t>(got.size); }));
    // Only the size is filled in, which tells the caller how large a buffer to bring.
    if (result == RecvResult::BufferTooSmall) return result;
    msg.from = static_cast<PlayerId>(tapeNumber([&] { return got.from; }));
    msg.to = static_cast<PlayerId>(tapeNumber([&] { return got.to; }));
    msg.notice = static_cast<Notice>(tapeNumber([&] { return static_cast<int64_t>(got.notice); }));
    msg.player = static_cast<PlayerId>(tapeNumber([&] { return got.player; }));
    msg.playerName = tapeText([&] { return got.playerName; });
    // The data block: live it is already in the buffer; replayed it is copied there, never
    // past the capacity the program gave.
    std::vector<uint8_t> block;
    outsideBytes(block, [&](std::vector<uint8_t>& out) {
      const auto* p = static_cast<const uint8_t*>(buffer);
      out.assign(p, p + std::min(got.size, capacity));
      return true;
    });
    // Replaces the size taped above with the bytes really delivered: a 300-byte block with a
    // capacity of 200 gives 200.
    msg.size = std::min(block.size(), capacity);
    // An empty block may have a null data pointer, which memcpy must not be given.
    if (msg.size) std::memcpy(buffer, block.data(), msg.size);
    return result;
  }

  void close() override {
    // Closing yields no answer, so nothing is taped and the null session of a replay has to be
    // checked for directly.
    if (live_) live_->close();
  }
  bool isHost() const override {
    return tapeFlag([&] { return live_->isHost(); });
  }
  uint16_t port() const override {
    return static_cast<uint16_t>(tapeNumber([&] { return live_->port(); }));
  }
  Stats stats() const override {
    Stats s;
    Stats live;
    bool have = false;
    // Asks the live session once, on the first field, so all three counters come from one
    // snapshot. On replay it is never called.
    auto take = [&] {
      if (!have) live = live_->stats(), have = true;
      return live;
    };
    s.malformed = static_cast<uint64_t>(tapeNumber([&] { return take().malformed; }));
    s.spoofed = static_cast<uint64_t>(tapeNumber([&] { return take().spoofed; }));
    s.refused = static_cast<uint64_t>(tapeNumber([&] { return take().refused; }));
    return s;
  }

 private:
  std::unique_ptr<Session> live_;
};

}  // namespace

std::unique_ptr<Session> createSession(const Settings& settings) {
  if (!recording() && !replaying()) return createLiveSession(settings);
  std::unique_ptr<Session> live;
  // Whether creation succeeded is itself taped. On replay live stays null, so the decision below
  // must rest on made and not on the pointer.
  const bool made = tapeFlag([&] {
    live = createLiveSession(settings);
    return live != nullptr;
  });
  if (!made) return nullptr;
  return std::make_unique<TapedSession>(std::move(live));
}

}  // namespace kx::platform::net
