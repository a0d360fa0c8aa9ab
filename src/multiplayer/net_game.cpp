// The rules of a networked game: starting by hosting or joining, the player registry with its
// pending-join queue and rebuilt index, the user message block, and the polling loop that
// turns what the session delivers into the current message.
#include "multiplayer/net_game.h"

#include <algorithm>
#include <cstring>

#include "runtime/errors.h"

namespace kx {
namespace {

namespace pn = platform::net;

// Keeps the player registry in step with a session and turns session traffic into one current
// message at a time. Hosting, joining and the dialog end in completeStart, which clears old
// players and lists those already in the session. Players learned from the session are also queued
// in pending_, and recvNetMsg reports that queue before it reads more traffic. Registry changes
// empty the id index, which findPlayer rebuilds on demand.
constexpr int32_t kJoined = 1;
constexpr int32_t kHosted = 2;

// A function-local static exists from its first use, so the dialog can be installed from another
// static object's constructor.
SetupDialog& setupDialog() {
  static SetupDialog dialog;
  return dialog;
}

// Writes the low byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
void putWord(uint8_t* at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t getWord(const uint8_t* at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

NetGame::NetGame(const pn::Settings& settings)
    : settings_(settings),
      sendBuffer_(new uint8_t[kInitialBufferSize]),
      recvBuffer_(new uint8_t[kInitialBufferSize]),
      sendCapacity_(kInitialBufferSize),
      recvCapacity_(kInitialBufferSize) {}

NetGame::~NetGame() {
  closeSession();
  forgetAllPlayers();
}

void NetGame::setSetupDialog(SetupDialog dialog) {
  setupDialog() = std::move(dialog);
}

void NetGame::requireStarted() const {
  if (!session_) runtimeError("Multiplayer game not started");
}

void NetGame::requireNotStarted() const {
  if (session_) runtimeError("Multiplayer game already started");
}

std::unique_ptr<pn::Session> NetGame::newSession() const {
  return pn::createSession(settings_);
}

// Closes a session already held, so the dialog can replace one attempt with another.
void NetGame::adoptSession(std::unique_ptr<pn::Session> session) {
  closeSession();
  session_ = std::move(session);
}

void NetGame::closeSession() {
  if (session_) session_->close();
  session_.reset();
}

NetPlayer* NetGame::registerPlayer(int32_t id, const std::string& name, int32_t remote) {
  // Players are held by pointer so that the addresses in pending_ and index_ survive growth of the
  // vector.
  players_.push_back(std::make_unique<NetPlayer>(NetPlayer{id, name, remote}));
  NetPlayer* p = players_.back().get();
  if (remote) pending_.push_back(p);
  index_.clear();
  indexValid_ = false;
  return p;
}

// p must be a registered player. It leaves the queue and the index before the last step destroys
// it; a player removed while still queued is never reported as joined.
void NetGame::removePlayer(NetPlayer* p) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), p), pending_.end());
  index_.clear();
  indexValid_ = false;
  players_.erase(std::find_if(players_.begin(), players_.end(),
                              [&](const std::unique_ptr<NetPlayer>& q) { return q.get() == p; }));
}

void NetGame::forgetAllPlayers() {
  pending_.clear();
  index_.clear();
  indexValid_ = false;
  players_.clear();
}

NetPlayer* NetGame::findPlayer(int32_t id) {
  if (!indexValid_) {
    // The index is empty whenever it is invalid, so this fills it from scratch; with equal ids the
    // first registered player wins.
    for (const auto& p : players_) index_.emplace(p->id, p.get());
    indexValid_ = true;
  }
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : it->second;
}

bool NetGame::enumeratePlayers() {
  return session_->enumPlayers([this](const pn::PlayerInfo& info) {
    int32_t id = static_cast<int32_t>(info.id);
    // Known ids are skipped, so a player created here stays local when the session lists it too.
    if (!findPlayer(id)) registerPlayer(id, info.name, 1);
  });
}

// Takes 0, kJoined or kHosted. On 0 it does not close the session, so callers do that first. The
// host flag changes only once the player listing has succeeded.
int32_t NetGame::completeStart(int32_t outcome) {
  forgetAllPlayers();
  if (outcome == 0 || !session_) return 0;
  if (!enumeratePlayers()) {
    closeSession();
    return 0;
  }
  host_ = outcome == kHosted ? 1 : 0;
  return outcome;
}

int32_t NetGame::startNetGame() {
  requireNotStarted();
  int32_t outcome = setupDialog() ? setupDialog()(*this) : 0;
  // The dialog may leave a session open even when it gives up, and that session would make the
  // next start raise.
  if (outcome != kJoined && outcome != kHosted) {
    closeSession();
    outcome = 0;
  }
  return completeStart(outcome);
}

int32_t NetGame::hostNetGame(const std::string& gameName) {
  requireNotStarted();
  session_ = newSession();
  int32_t outcome = 0;
  // The steps run in order and stop at the first failure, leaving the outcome at 0 so the session
  // is closed below.
  if (session_ && session_->initializeConnection("") && session_->openCreate(gameName))
    outcome = kHosted;
  if (outcome == 0) closeSession();
  return completeStart(outcome);
}

int32_t NetGame::joinNetGame(const std::string& gameName, const std::string& address) {
  requireNotStarted();
  session_ = newSession();
  int32_t outcome = 0;
  std::vector<pn::SessionInfo> found;
  if (session_ && session_->initializeConnection(address) && session_->enumSessions(found)) {
    for (const pn::SessionInfo& info : found) {
      if (info.name != gameName) continue;
      if (session_->openJoin(info.instance)) outcome = kJoined;
      // Only the first session with exactly this name is tried, even if joining it fails.
      break;
    }
  }
  if (outcome == 0) closeSession();
  return completeStart(outcome);
}

void NetGame::stopNetGame() {
  closeSession();
  forgetAllPlayers();
}

int32_t NetGame::createNetPlayer(const std::string& name) {
  requireStarted();
  int32_t id = static_cast<int32_t>(session_->createPlayer(name));
  if (id == 0) return 0;
  // The session keeps names to a length; the name here is the one every machine sees.
  NetPlayer* p = registerPlayer(id, name.substr(0, platform::net::kMaxNameLength), 0);
  // When the new player is the only one known, the session is listed again. If that fails, the
  // player is taken out of both the session and the registry so the two still agree.
  if (players_.size() == 1 && !enumeratePlayers()) {
    session_->destroyPlayer(static_cast<pn::PlayerId>(id));
    removePlayer(p);
    return 0;
  }
  return id;
}

void NetGame::deleteNetPlayer(int32_t player) {
  requireStarted();
  NetPlayer* p = findPlayer(player);
  if (!p) return;
  session_->destroyPlayer(static_cast<pn::PlayerId>(player));
  removePlayer(p);
}

// Works without a session too; after stopNetGame the registry is empty, so ids other than 0 give
// "<unknown>".
std::string NetGame::netPlayerName(int32_t player) {
  if (player == 0) return "<all>";
  NetPlayer* p = findPlayer(player);
  return p ? p->name : "<unknown>";
}

int32_t NetGame::netPlayerLocal(int32_t player) {
  NetPlayer* p = findPlayer(player);
  return p && p->remote == 0 ? 1 : 0;
}

int32_t NetGame::sendNetMsg(int32_t type, std::string_view msg, int32_t from, int32_t to,
                            int32_t reliable) {
  requireStarted();
  size_t need = msg.size() + kUserHeaderSize;
  if (need > sendCapacity_) {
    // Half as much again is reserved to save on later growth: 2000 bytes of text need 2009, so the
    // capacity becomes 3013. The old contents can go because the whole message is written below.
    sendCapacity_ = need + need / 2;
    sendBuffer_.reset(new uint8_t[sendCapacity_]);
  }
  putWord(sendBuffer_.get(), from);
  putWord(sendBuffer_.get() + 4, to);
  // Only the low byte travels, and the receiver reads it as signed, so types from -128 to 127
  // arrive unchanged while 200 arrives as -56.
  sendBuffer_[8] = static_cast<uint8_t>(type & 0xff);
  if (!msg.empty()) std::memcpy(sendBuffer_.get() + kUserHeaderSize, msg.data(), msg.size());
  bool sent = session_->send(static_cast<pn::PlayerId>(from), static_cast<pn::PlayerId>(to),
                             reliable != 0, sendBuffer_.get(), need);
  return sent ? 1 : 0;
}

// Returns 1 with a message set, or 0 once the session has nothing to deliver. The old message is
// cleared first, so after a 0 the type reads as kMsgNone.
int32_t NetGame::recvNetMsg() {
  requireStarted();
  msgType_ = kMsgNone;
  msgData_.clear();
  msgFrom_ = -1;
  msgTo_ = 0;
  for (;;) {
    // Cases below that set a type and go round again end here; a user message with type byte 0
    // does not, and the loop moves on.
    if (msgType_ != kMsgNone) return 1;
    if (!pending_.empty()) {
      NetPlayer* p = pending_.front();
      pending_.pop_front();
      msgFrom_ = p->id;
      msgType_ = kMsgPlayerJoined;
      return 1;
    }
    pn::Received r;
    pn::RecvResult res = session_->receive(r, recvBuffer_.get(), recvCapacity_);
    if (res == pn::RecvResult::BufferTooSmall) {
      // The failed call reports the size it needs, so one retry follows with room to spare: 3000
      // bytes give a capacity of 4500.
      recvCapacity_ = r.size + r.size / 2;
      recvBuffer_.reset(new uint8_t[recvCapacity_]);
      res = session_->receive(r, recvBuffer_.get(), recvCapacity_);
    }
    if (res != pn::RecvResult::Ok) return 0;
    if (r.from == 0) {
      switch (r.notice) {
        case pn::Notice::PlayerCreated:
          // Registering queues the player, so the next turn of the loop reports the join.
          if (!findPlayer(static_cast<int32_t>(r.player)))
            registerPlayer(static_cast<int32_t>(r.player), r.playerName, 1);
          break;
        case pn::Notice::PlayerDestroyed:
          if (NetPlayer* p = findPlayer(static_cast<int32_t>(r.player))) {
            removePlayer(p);
            // The id comes from the notice because p has just been destroyed.
            msgFrom_ = static_cast<int32_t>(r.player);
            msgType_ = kMsgPlayerLeft;
          }
          break;
        case pn::Notice::SessionLost:
          // The session object stays, so a new start raises until stopNetGame is called.
          msgType_ = kMsgSessionLost;
          return 1;
        case pn::Notice::BecameHost:
          // Reported only on a change, so a program that already hosts gets no message.
          if (host_ == 0) {
            host_ = 1;
            msgType_ = kMsgBecameHost;
          }
          break;
      }
      continue;
    }
    const uint8_t* block = recvBuffer_.get();
    // Too short to hold the header, so reading the words below would pass the end of the data.
    if (r.size < kUserHeaderSize) continue;
    int32_t from = getWord(block);
    // The sender written in the block must match the one the session reports, or the message is
    // dropped.
    if (static_cast<pn::PlayerId>(from) != r.from) continue;
    // Messages from players created here are not delivered back to this program.
    if (NetPlayer* p = findPlayer(from); p && p->remote == 0) continue;
    msgData_.assign(reinterpret_cast<const char*>(block) + kUserHeaderSize,
                    r.size - kUserHeaderSize);
    msgFrom_ = from;
    msgTo_ = getWord(block + 4);
    msgType_ = static_cast<int8_t>(block[8]);
  }
}

}  // namespace kx
