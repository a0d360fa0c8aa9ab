// The multiplayer commands from compiled modules: their errors through the real run frame, and
// a member running in a kxrun process of its own that the test's host talks to and then kills
// with SIGKILL, on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "kestrix/kestrix.h"
#include "multiplayer/net_game.h"
#include "multiplayer/net_support.h"
#include "runtime/libraries.h"
#include "support/run_module.h"

// The network settings travel through environment variables: useTestPorts sets them, the test's
// own host reads them with fromEnvironment, and Child hands environ to the process it starts, so
// both sides use the same ports. Child's standard error goes to a log file, which waitNumber reads
// again and again to learn what the member has done. The member test follows one session from join
// through an answered message to the kill and the notices that come after it. The module tests
// compare a whole list of events, so an extra or missing line fails them.
extern char** environ;

namespace {

using namespace kxtest::net;
using Events = std::vector<std::string>;

// Call this before settings are read or a child is started, since a child gets a copy of the
// environment as it is then. The last argument 1 replaces values already set.
void useTestPorts() {
  setenv("KESTRIX_NET_PORT", std::to_string(basePort()).c_str(), 1);
  setenv("KESTRIX_NET_BROADCAST", "127.0.0.1", 1);
  setenv("KESTRIX_NET_TIMEOUT_MS", "2000", 1);  // the killed member is missed soon
  setenv("KESTRIX_NET_ENUM_MS", "300", 1);
}

TEST(NetModule, CommandsWithoutASessionEndWithTheirError) {
  useTestPorts();
  kxtest::RecordingDebugger d;
  kxtest::runModule(kxtest::modulePath("net_not_started"), d);
  // StopNetGame without a session logs nothing, and the missing "not reached" shows that the error
  // ended the program.
  EXPECT_EQ(d.events(), (Events{"onLog: <all>", "onLog: <unknown>", "onLog: 0", "onLog: 0",
                                "onError: Multiplayer game not started"}));
}

TEST(NetModule, HostingTwiceEndsWithTheError) {
  useTestPorts();
  kxtest::RecordingDebugger d;
  kxtest::runModule(kxtest::modulePath("net_started_twice"), d);
  EXPECT_EQ(d.events(), (Events{"onLog: 2", "onLog: solo", "onLog: 1", "onLog: 0",
                                "onError: Multiplayer game already started"}));
}

// A kxrun process running a module, its standard error going to a file.
class Child {
 public:
  explicit Child(const std::string& module) {
    // The process id keeps test processes that run at the same time from sharing a log.
    log_ = std::string(KX_TEST_BUILD_DIR) + "/" + module + "-" + std::to_string(getpid()) + ".log";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Truncating matters: a line left from an earlier run could satisfy waitNumber.
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string kxrun = std::string(KX_BIN_DIR) + "/kxrun";
    std::string path = kxtest::modulePath(module);
    // argv points into the two strings above, which must live until posix_spawn returns.
    char* argv[] = {kxrun.data(), path.data(), nullptr};
    if (posix_spawn(&pid_, kxrun.c_str(), &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() {
    // kill with a pid of -1 would signal every process this one may signal, so a failed or already
    // ended child is skipped.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
  }
  pid_t pid() const { return pid_; }
  // Needs a running child. Clearing pid_ after the wait keeps the destructor from signalling a
  // process id that may have been reused.
  void killHard() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Reads the whole file anew on each call, so lines added since the last call are seen.
  std::vector<std::string> logLines() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return kxtest::lines(s.str());
  }
  // The number after "onLog: <label> " in the log, once it appears.
  bool waitNumber(const std::string& label, int32_t& out) const {
    for (int i = 0; i < 3000; ++i) {
      for (const std::string& line : logLines())
        if (line.rfind("onLog: " + label + " ", 0) == 0) {
          // The 8 is "onLog: " (7 characters) and the space after the label: in "onLog: joined 1"
          // the number starts at 8 + 6 = 14.
          out = std::stoi(line.substr(8 + label.size()));
          return true;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

// Messages that do not match are dropped, so callers must wait for them in the order they arrive.
bool waitType(kx::NetGame& g, int32_t type, int32_t from, std::string* data = nullptr) {
  for (int i = 0; i < 3000; ++i) {
    while (g.recvNetMsg())
      if (g.msgType() == type && g.msgFrom() == from) {
        if (data) *data = g.msgData();
        return true;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(NetModule, MemberProcessAnswersThenIsKilled) {
  useTestPorts();
  kx::NetGame host(pn::Settings::fromEnvironment());
  ASSERT_EQ(host.hostNetGame("kxnet-module"), 2);
  int32_t me = host.createNetPlayer("host");
  ASSERT_NE(me, 0);

  // The host must be up first: the module ends at once when its join fails.
  Child member("net_member");
  ASSERT_GT(member.pid(), 0);
  int32_t joined = 0, player = 0;
  ASSERT_TRUE(member.waitNumber("joined", joined));
  ASSERT_EQ(joined, 1);
  ASSERT_TRUE(member.waitNumber("player", player));
  ASSERT_TRUE(waitType(host, 100, player));
  EXPECT_EQ(host.netPlayerName(player), "member");

  ASSERT_EQ(host.sendNetMsg(42, "ping", me, player, 1), 1);
  std::string answer;
  // The module answers with the type it was sent, so the reply is also 42.
  ASSERT_TRUE(waitType(host, 42, player, &answer));
  EXPECT_EQ(answer, "pong ping");
  EXPECT_EQ(host.msgTo(), me);
  int32_t seen = 0;
  // waitNumber takes the first matching line, so this reads the first type logged, although 42 is
  // in the log by now.
  ASSERT_TRUE(member.waitNumber("type", seen));
  EXPECT_EQ(seen, 100) << "the host's player was reported to the member first";

  // Killed, it says nothing: the host learns of it when the link times out.
  member.killHard();
  ASSERT_TRUE(waitType(host, 101, player));
  // The member was the only other machine, so losing it also ends the session.
  ASSERT_TRUE(waitType(host, 200, -1));
  EXPECT_EQ(host.netPlayerName(player), "<unknown>");
}

TEST(NetModule, MultiplayerStartsLast) {
  kx::installKestrix();
  const auto& libs = kx::commandLibraries();
  // back() below needs a list that is not empty.
  ASSERT_FALSE(libs.empty());
  std::vector<std::string> texts;
  libs.back()->link([&](const char* text, void*) { texts.push_back(text); });
  // The comparison covers the order of the commands and the default values in their texts.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "%StartNetGame", "%HostNetGame$game_name",
                       "%JoinNetGame$game_name$ip_address", "StopNetGame", "%CreateNetPlayer$name",
                       "DeleteNetPlayer%player", "$NetPlayerName%player", "%NetPlayerLocal%player",
                       "%SendNetMsg%type$msg%from_player%to_player=0%reliable=1", "%RecvNetMsg",
                       "%NetMsgType", "%NetMsgFrom", "%NetMsgTo", "$NetMsgData"}));
}

}  // namespace
