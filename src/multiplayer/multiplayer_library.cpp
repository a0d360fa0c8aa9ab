// The multiplayer library's start and stop: the NetGame is the network device of the host,
// made with the session settings of the environment, so every run starts without a session.
#include "multiplayer/multiplayer_library.h"

#include <cstdio>
#include <cstdlib>

#include "host/device_library.h"
#include "multiplayer/net_commands.h"
#include "multiplayer/start_dialog_service.h"

namespace kx {
namespace {

class MultiplayerLibrary final : public DeviceLibrary<NetGame> {
 public:
  MultiplayerLibrary() : DeviceLibrary(DeviceKind::Network, "the network") {
    NetGame::setSetupDialog(runStartDialog);
    HostSystem::registerDeviceMaker(
        DeviceKind::Network, [](HostSystem&, std::string&) -> std::unique_ptr<HostDevice> {
          return std::make_unique<NetGame>(platform::net::Settings::fromEnvironment());
        });
  }
  void link(const Register& reg) override { linkNetCommands(reg); }
};

MultiplayerLibrary& theLibrary() {
  static MultiplayerLibrary lib;
  return lib;
}

}  // namespace

NetGame& activeNetGame() {
  NetGame* game = theLibrary().device();
  if (!game) {
    std::fprintf(stderr, "kestrix: a multiplayer command ran without the multiplayer library\n");
    std::abort();
  }
  return *game;
}

CommandLibrary& multiplayerLibrary() {
  return theLibrary();
}

}  // namespace kx
