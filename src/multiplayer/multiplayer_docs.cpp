// The descriptions of the multiplayer library's commands for the command reference and
// `kxc --help-command` (see runtime/command_docs.h). A command registered in
// net_commands.cpp is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Holds the reference text for the multiplayer commands as static tables: one entry per command,
// gathered into a single section that the function at the end hands out. An entry gives the
// command's name, its description, the runtime error it can raise and a sample program, with an
// empty string where there is no error or sample. Nothing here is computed from the commands
// themselves. The entries follow the registration order in linkNetCommands and use its parameter
// names, and figures such as 100, 101, 102 and 200 repeat NetMsgKind, so a change there has to be
// carried over by hand.
const CommandDoc kNet[] = {
    {"StartNetGame",
     "Shows the set-up dialog where the player hosts or joins a game; gives 2 when hosting, 1 "
     "when joined, 0 when it failed or was cancelled.",
     "\"Multiplayer game already started\"", ""},
    {"HostNetGame",
     "Starts a session named game_name on this machine for others to join; 2 when it runs, 0 "
     "when it could not be started.",
     "\"Multiplayer game already started\"",
     "If HostNetGame(\"chat\") = 0 Then RuntimeError \"cannot host\""},
    {"JoinNetGame",
     "Joins the session named game_name (the case counts) at the address ip_address; 1 when "
     "joined, 0 when there is no such session.",
     "\"Multiplayer game already started\"", "ok = JoinNetGame(\"chat\", \"127.0.0.1\")"},
    {"StopNetGame",
     "Leaves the session and forgets every player; without a session it does "
     "nothing.",
     "", ""},
    {"CreateNetPlayer",
     "Adds a player of this machine named name to the session and gives its id, or 0.",
     "\"Multiplayer game not started\"", "me = CreateNetPlayer(\"Ann\")"},
    {"DeleteNetPlayer", "Takes a player out of the session; an id of no known player is ignored.",
     "\"Multiplayer game not started\"", ""},
    {"NetPlayerName",
     "The name of a player; \"<all>\" for 0, \"<unknown>\" for an id of no known player.", "", ""},
    {"NetPlayerLocal", "1 when a player is one of this machine's, else 0.", "", ""},
    {"SendNetMsg",
     "Sends the message msg of type 1..99 from player from_player to to_player (0: every "
     "player); with reliable 1 (the default) it is sure to arrive, in order. 1 when sent.",
     "\"Multiplayer game not started\"", "SendNetMsg 1, line$, me"},
    {"RecvNetMsg",
     "Takes the next message that has come in and makes it the current one; 1 when there was "
     "one, else 0. Besides the program's own types, 100 says a player joined (`NetMsgFrom`), "
     "101 one left, 102 this machine is now the host and 200 the session was lost.",
     "\"Multiplayer game not started\"",
     "While RecvNetMsg()\n  If NetMsgType() < 100 Then Print NetPlayerName(NetMsgFrom()) + \": \" "
     "+ NetMsgData()\nWend"},
    {"NetMsgType", "The type of the current message.", "", ""},
    {"NetMsgFrom", "The id of the player who sent the current message.", "", ""},
    {"NetMsgTo", "The id of the player the current message was sent to (0: everyone).", "", ""},
    {"NetMsgData", "The text of the current message.", "", ""},
};

// The title and introduction stand before the entries of kNet. A command added to kNet joins this
// section without a change here, since no entry count is written down.
const CommandDocSection kSections[] = {
    {"Multiplayer",
     "Network sessions: one machine hosts, the others join; each adds its players and sends "
     "messages between them, read back one at a time with `RecvNetMsg`.",
     kNet},
};

}  // namespace

// The span only views kSections, which has static storage, so the caller owns nothing and may keep
// the result for the whole run.
std::span<const CommandDocSection> multiplayerCommandDocs() {
  return kSections;
}

}  // namespace kx
