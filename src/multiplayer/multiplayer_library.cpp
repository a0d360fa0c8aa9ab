// The multiplayer library's start and stop: the NetGame is the network device of the host,
// made with the session settings of the environment, so every run starts without a session.
#include "multiplayer/multiplayer_library.h"

#include <cstdio>
#include <cstdlib>

#include "host/host_system.h"
#include "multiplayer/start_dialog_service.h"

namespace kx {
namespace {

NetGame* gNetGame = nullptr;

class MultiplayerLibrary final : public CommandLibrary {
 public:
  MultiplayerLibrary() {
    NetGame::setSetupDialog(runStartDialog);
    HostSystem::registerDeviceMaker(
        DeviceKind::Network, [](HostSystem&, std::string&) -> std::unique_ptr<HostDevice> {
          return std::make_unique<NetGame>(platform::net::Settings::fromEnvironment());
        });
  }
  void link(const Register& reg) override { linkNetCommands(reg); }
  bool create(std::string& cause) override {
    gNetGame = static_cast<NetGame*>(host().openDevice(DeviceKind::Network, cause));
    if (!gNetGame) {
      if (cause.empty()) cause = "the network could not be opened";
      return false;
    }
    return true;
  }
  void destroy() override {
    if (HostSystem* h = hostIfAny()) h->closeDevice(gNetGame);
    gNetGame = nullptr;
  }
};

}  // namespace

NetGame& activeNetGame() {
  if (!gNetGame) {
    std::fprintf(stderr, "kestrix: a multiplayer command ran without the multiplayer library\n");
    std::abort();
  }
  return *gNetGame;
}

CommandLibrary& multiplayerLibrary() {
  static MultiplayerLibrary lib;
  return lib;
}

}  // namespace kx
