// The session service behind the set-up dialog, and the dialog's run: pumping the host's
// window before and after, showing the window modally, and handing the session it leaves open
// to the game.
#include "multiplayer/start_dialog_service.h"

#include <algorithm>

#include "host/host_system.h"
#include "runtime/errors.h"
#include "runtime/program_host.h"

namespace kx {
namespace {

namespace pn = platform::net;
namespace pd = platform::dialogs;

// The connections of the session service. Each binds to an address; one that prompts asks the
// user for it, an empty answer meaning a search of the local network.
struct ConnectionKind {
  const char* name;
  bool prompts;
};
constexpr ConnectionKind kConnections[] = {
    {"TCP/IP", true},  // IPv4 over UDP
};
constexpr size_t kConnectionCount = sizeof kConnections / sizeof kConnections[0];

class WindowUi final : public DialogUi {
 public:
  void showMessage(const pd::MessageSpec& message) override { pd::showDialogMessage(message); }
};

}  // namespace

NetDialogService::NetDialogService(const NetGame& game, AddressPrompt prompt)
    : game_(game), prompt_(std::move(prompt)) {}

NetDialogService::~NetDialogService() {
  closeObject();
}

bool NetDialogService::enumConnections(std::vector<std::string>& names) {
  if (!session_) return false;
  for (const ConnectionKind& k : kConnections) names.push_back(k.name);
  return true;
}

DialogService::Probe NetDialogService::probeConnection(size_t index) {
  if (index >= kConnectionCount) return Probe::Unusable;
  std::unique_ptr<pn::Session> probe = game_.newSession();
  if (!probe) return Probe::NoObject;
  return probe->initializeConnection("") ? Probe::Usable : Probe::Unusable;
}

bool NetDialogService::openObject() {
  closeObject();
  session_ = game_.newSession();
  return session_ != nullptr;
}

void NetDialogService::closeObject() {
  stopSearch();
  if (session_) session_->close();
  session_.reset();
  address_.clear();
  listed_ = false;
}

DialogService::Result NetDialogService::initializeConnection(size_t index) {
  if (!session_ || index >= kConnectionCount) return Result::Failed;
  std::string address;
  if (kConnections[index].prompts && !(prompt_ && prompt_(address))) return Result::UserCancel;
  if (!session_->initializeConnection(address)) return Result::Failed;
  address_ = address;
  return Result::Ok;
}

DialogService::Result NetDialogService::enumSessions(std::vector<Game>& found) {
  found.clear();
  if (!session_) return Result::Failed;
  if (!listed_) {
    // The first listing waits for the answers, so the games show as the connection opens.
    std::vector<pn::SessionInfo> infos;
    if (!session_->enumSessions(infos)) return Result::Failed;
    for (const pn::SessionInfo& s : infos) found.push_back({s.instance, s.name});
    listed_ = true;
    {
      std::lock_guard lock(mu_);
      found_ = found;
    }
    startSearch();
    return Result::Ok;
  }
  std::lock_guard lock(mu_);
  if (searchFailed_) return Result::Failed;
  found = found_;
  return Result::Ok;
}

void NetDialogService::startSearch() {
  if (searchThread_.joinable()) return;
  std::unique_ptr<pn::Session> searcher = game_.newSession();
  if (!searcher || !searcher->initializeConnection(address_)) {
    std::lock_guard lock(mu_);
    searchFailed_ = true;
    return;
  }
  stopSearch_ = false;
  searchFailed_ = false;
  searchThread_ = std::thread(&NetDialogService::search, this, std::move(searcher));
}

// The search thread: lists the games again and again with an object of its own, keeping the
// latest answer, until stopped.
void NetDialogService::search(std::unique_ptr<pn::Session> searcher) {
  std::vector<pn::SessionInfo> infos;
  for (;;) {
    bool ok = searcher->enumSessions(infos);
    std::unique_lock lock(mu_);
    if (stopSearch_) break;
    if (!ok) {
      searchFailed_ = true;
      break;
    }
    found_.clear();
    for (const pn::SessionInfo& s : infos) found_.push_back({s.instance, s.name});
    // A short rest between searches, cut short by a stop.
    if (wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopSearch_; })) break;
  }
  searcher->close();
}

void NetDialogService::stopSearch() {
  if (!searchThread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stopSearch_ = true;
  }
  wake_.notify_all();
  searchThread_.join();
  std::lock_guard lock(mu_);
  found_.clear();
  searchFailed_ = false;
}

bool NetDialogService::openCreate(const std::string& name) {
  if (!session_) return false;
  stopSearch();
  return session_->openCreate(name);
}

bool NetDialogService::openJoin(const Game& game) {
  if (!session_) return false;
  stopSearch();
  // The game may have been found by the search thread's object: this object looks for it too,
  // so that it knows where to go.
  std::vector<pn::SessionInfo> infos;
  if (!session_->enumSessions(infos)) return false;
  bool known = std::any_of(infos.begin(), infos.end(),
                           [&](const pn::SessionInfo& s) { return s.instance == game.instance; });
  return known && session_->openJoin(game.instance);
}

std::unique_ptr<pn::Session> NetDialogService::release() {
  stopSearch();
  listed_ = false;
  return std::move(session_);
}

int32_t runStartDialog(NetGame& game) {
  HostSystem* h = hostIfAny();
  if (h) h->pump();
  if (game.started()) runtimeError("Multiplay game already in progress");
  NetDialogService service(game, pd::promptHostAddress);
  WindowUi ui;
  StartDialog dialog(service, ui);
  bool shown = pd::runSetupDialog(dialog);
  int32_t outcome = shown ? dialog.outcome() : kDialogCancelled;
  if (outcome == kDialogJoined || outcome == kDialogCreated)
    game.adoptSession(service.release());
  else
    service.closeObject();
  if (h) {
    HostSystem::asyncPost(kMsgResume);
    h->pump();
  }
  return outcome;
}

}  // namespace kx
