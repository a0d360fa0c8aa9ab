// The set-up dialog over the session service: the connections the service offers, a search
// that keeps running while the dialog is open, and the run of the dialog for StartNetGame.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "multiplayer/net_game.h"
#include "multiplayer/start_dialog.h"
#include "platform/net/session.h"

namespace kx {

// Asks where the games are hosted: true with an address (empty: the local network), false when
// the user cancels.
using AddressPrompt = std::function<bool(std::string& address)>;

// The session service as the dialog sees it. Its one connection, "TCP/IP", asks for the address
// of the machine that hosts the games. After the first listing on a connection, a search of
// its own keeps looking on a thread, so a refresh shows what has been found so far without
// waiting on the network.
class NetDialogService final : public DialogService {
 public:
  NetDialogService(const NetGame& game, AddressPrompt prompt);
  ~NetDialogService() override;

  bool enumConnections(std::vector<std::string>& names) override;
  Probe probeConnection(size_t index) override;
  bool openObject() override;
  bool hasObject() const override { return session_ != nullptr; }
  void closeObject() override;
  Result initializeConnection(size_t index) override;
  Result enumSessions(std::vector<Game>& found) override;
  bool openCreate(const std::string& name) override;
  bool openJoin(const Game& game) override;

  // Hands over the open session object.
  std::unique_ptr<platform::net::Session> release();

 private:
  void startSearch();
  void stopSearch();
  void search(std::unique_ptr<platform::net::Session> searcher);

  const NetGame& game_;
  AddressPrompt prompt_;
  std::unique_ptr<platform::net::Session> session_;
  std::string address_;
  bool listed_ = false;  // the connection has been listed once

  std::thread searchThread_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopSearch_ = false;
  bool searchFailed_ = false;
  std::vector<Game> found_;
};

// Runs the set-up dialog: 0 (cancelled, failed, or no display to show it on), 1 (joined) or
// 2 (created), the created or joined session then being the game's.
int32_t runStartDialog(NetGame& game);

}  // namespace kx
