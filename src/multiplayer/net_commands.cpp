// The multiplayer commands: each converts its arguments, releases its string arguments and
// calls the NetGame of the running program.
#include "multiplayer/net_commands.h"

#include "language/strings.h"
#include "multiplayer/multiplayer_library.h"
#include "runtime/handler.h"

namespace kx {
namespace {

// Bridges the running program's multiplayer commands to its NetGame, with one small handler per
// command and a registration function that ties each to its signature. Handlers keep no state:
// they look the game up through activeNetGame at every call, which aborts the process when there
// is no device.
int32_t cmdStartNetGame() {
  return activeNetGame().startNetGame();
}

int32_t cmdHostNetGame(Str gameName) {
  // Taken before the game is called, so the argument is already released however hostNetGame ends,
  // a runtime error included.
  std::string name = takeString(gameName);
  return activeNetGame().hostNetGame(name);
}

int32_t cmdJoinNetGame(Str gameName, Str address) {
  std::string name = takeString(gameName);
  std::string at = takeString(address);
  return activeNetGame().joinNetGame(name, at);
}

void cmdStopNetGame() {
  activeNetGame().stopNetGame();
}

int32_t cmdCreateNetPlayer(Str name) {
  std::string text = takeString(name);
  return activeNetGame().createNetPlayer(text);
}

void cmdDeleteNetPlayer(int32_t player) {
  activeNetGame().deleteNetPlayer(player);
}

Str cmdNetPlayerName(int32_t player) {
  return makeString(activeNetGame().netPlayerName(player));
}

int32_t cmdNetPlayerLocal(int32_t player) {
  return activeNetGame().netPlayerLocal(player);
}

int32_t cmdSendNetMsg(int32_t type, Str msg, int32_t from, int32_t to, int32_t reliable) {
  std::string text = takeString(msg);
  return activeNetGame().sendNetMsg(type, text, from, to, reliable);
}

// Moves the current message on; the four NetMsg readers below only return what the game stored.
// Their fields start as type 0, sender -1, receiver 0 and empty text.
int32_t cmdRecvNetMsg() {
  return activeNetGame().recvNetMsg();
}

int32_t cmdNetMsgType() {
  return activeNetGame().msgType();
}

int32_t cmdNetMsgFrom() {
  return activeNetGame().msgFrom();
}

int32_t cmdNetMsgTo() {
  return activeNetGame().msgTo();
}

Str cmdNetMsgData() {
  return makeString(activeNetGame().msgData());
}

}  // namespace

// In a signature the leading mark is the result (% integer, $ string, none for no result), then
// come the name and the marked parameters, which must match the handler's in order and type.
void linkNetCommands(const Register& reg) {
  reg("%StartNetGame", KX_HANDLER(cmdStartNetGame));
  reg("%HostNetGame$game_name", KX_HANDLER(cmdHostNetGame));
  reg("%JoinNetGame$game_name$ip_address", KX_HANDLER(cmdJoinNetGame));
  reg("StopNetGame", KX_HANDLER(cmdStopNetGame));
  reg("%CreateNetPlayer$name", KX_HANDLER(cmdCreateNetPlayer));
  reg("DeleteNetPlayer%player", KX_HANDLER(cmdDeleteNetPlayer));
  reg("$NetPlayerName%player", KX_HANDLER(cmdNetPlayerName));
  reg("%NetPlayerLocal%player", KX_HANDLER(cmdNetPlayerLocal));
  // The defaults live only here: SendNetMsg 1, line$, me reaches the handler with to = 0 and
  // reliable = 1.
  reg("%SendNetMsg%type$msg%from_player%to_player=0%reliable=1", KX_HANDLER(cmdSendNetMsg));
  reg("%RecvNetMsg", KX_HANDLER(cmdRecvNetMsg));
  reg("%NetMsgType", KX_HANDLER(cmdNetMsgType));
  reg("%NetMsgFrom", KX_HANDLER(cmdNetMsgFrom));
  reg("%NetMsgTo", KX_HANDLER(cmdNetMsgTo));
  reg("$NetMsgData", KX_HANDLER(cmdNetMsgData));
}

}  // namespace kx
