// NetGame: the program's part in a networked session. It holds the session object, the known
// players with the queue of those not yet reported as joined, the send and receive buffers,
// and the current message that the NetMsg commands read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/host_device.h"
#include "platform/net/session.h"

namespace kx {

struct NetPlayer {
  int32_t id = 0;
  std::string name;
  int32_t remote = 0;  // 1: learned from the session; 0: created here
};

// Message types NetMsgType reports besides the user types.
enum NetMsgKind : int32_t {
  kMsgNone = 0,
  kMsgPlayerJoined = 100,
  kMsgPlayerLeft = 101,
  kMsgBecameHost = 102,
  kMsgSessionLost = 200,
};

// The 9-byte head of a user message: from, to (0: all), the type byte; the text follows.
constexpr size_t kUserHeaderSize = 9;
constexpr size_t kInitialBufferSize = 1024;

class NetGame;

// The interactive set-up: returns 0 (cancelled or failed), 1 (joined) or 2 (created), leaving
// an open session in the game for 1 and 2.
using SetupDialog = std::function<int32_t(NetGame&)>;

class NetGame final : public HostDevice {
 public:
  explicit NetGame(const platform::net::Settings& settings);
  ~NetGame() override;

  // Installs the set-up dialog that StartNetGame runs; without one StartNetGame finds no
  // connection to offer and returns 0.
  static void setSetupDialog(SetupDialog dialog);

  bool started() const { return session_ != nullptr; }
  bool isHost() const { return host_ != 0; }

  int32_t startNetGame();
  int32_t hostNetGame(const std::string& gameName);
  int32_t joinNetGame(const std::string& gameName, const std::string& address);
  void stopNetGame();
  int32_t createNetPlayer(const std::string& name);
  void deleteNetPlayer(int32_t player);
  std::string netPlayerName(int32_t player);
  int32_t netPlayerLocal(int32_t player);
  int32_t sendNetMsg(int32_t type, std::string_view msg, int32_t from, int32_t to,
                     int32_t reliable);
  int32_t recvNetMsg();

  int32_t msgType() const { return msgType_; }
  int32_t msgFrom() const { return msgFrom_; }
  int32_t msgTo() const { return msgTo_; }
  const std::string& msgData() const { return msgData_; }

  // What the set-up dialog works with: a fresh session object of the game's settings, the
  // session it leaves open, closing it, and completing a start with the dialog's outcome.
  std::unique_ptr<platform::net::Session> newSession() const;
  void adoptSession(std::unique_ptr<platform::net::Session> session);
  platform::net::Session* session() const { return session_.get(); }
  void closeSession();
  int32_t completeStart(int32_t outcome);

  // For tests and the dialog.
  size_t sendCapacity() const { return sendCapacity_; }
  size_t receiveCapacity() const { return recvCapacity_; }
  size_t playerCount() const { return players_.size(); }
  size_t pendingJoins() const { return pending_.size(); }
  const platform::net::Settings& settings() const { return settings_; }

 private:
  NetPlayer* registerPlayer(int32_t id, const std::string& name, int32_t remote);
  void removePlayer(NetPlayer* p);
  void forgetAllPlayers();
  NetPlayer* findPlayer(int32_t id);
  bool enumeratePlayers();
  void requireStarted() const;
  void requireNotStarted() const;

  platform::net::Settings settings_;
  std::unique_ptr<platform::net::Session> session_;
  int32_t host_ = 0;
  std::vector<std::unique_ptr<NetPlayer>> players_;  // in registration order
  std::deque<NetPlayer*> pending_;                   // remote players not yet reported
  std::unordered_map<int32_t, NetPlayer*> index_;    // empty after every change
  bool indexValid_ = false;
  std::unique_ptr<uint8_t[]> sendBuffer_, recvBuffer_;
  size_t sendCapacity_ = 0, recvCapacity_ = 0;
  int32_t msgType_ = kMsgNone;
  int32_t msgFrom_ = -1;
  int32_t msgTo_ = 0;
  std::string msgData_;
};

}  // namespace kx
