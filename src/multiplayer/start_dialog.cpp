// The set-up dialog's rules: which connections are offered, what a reset clears, how picking a
// connection opens it and lists its games, the refresh each second, and the ends by create,
// join, cancel and close, with the message shown for each failure.
#include "multiplayer/start_dialog.h"

namespace kx {
namespace {

namespace pd = platform::dialogs;

constexpr const char* kNoConnection = "<no connection>";
constexpr const char* kNoGames = "<no games found>";
constexpr size_t kMaxGameName = 259;  // longest name the name field gives

// Message box captions.
constexpr const char* kServiceError = "DirectPlay Error";
constexpr const char* kSessionError = "DirPlay Error";
constexpr const char* kRequest = "DirectPlay Request";

}  // namespace

// The count is raised for as long as showMessage runs, and timer() returns early while it is above
// zero. A tick that arrives while a message is open therefore cannot refresh or reset the dialog
// underneath the caller. Being a count, it also holds for nested messages.
void StartDialog::show(const char* text, const char* caption, pd::MessageIcon icon, bool topmost,
                       const std::string& tail) {
  ++messages_;
  ui_.showMessage({text + tail, caption, icon, topmost});
  --messages_;
}

void StartDialog::initialise() {
  c_ = pd::SetupControls{};
  c_.connections = {kNoConnection};
  offered_.clear();
  sessions_.clear();
  endValue_ = kDialogCancelled;
  if (!service_.openObject()) {
    show("Error opening DirectPlay", kServiceError, pd::MessageIcon::Warning, false);
  } else {
    std::vector<std::string> names;
    if (!service_.enumConnections(names)) {
      show("Failed to enumerate connections", kServiceError, pd::MessageIcon::Warning, true);
    } else {
      for (size_t i = 0; i < names.size(); ++i) {
        DialogService::Probe p = service_.probeConnection(i);
        // Without a session object no later probe can succeed, so the loop stops here and keeps
        // the entries already found. An unusable connection is only skipped.
        if (p == DialogService::Probe::NoObject) break;
        if (p == DialogService::Probe::Unusable) continue;
        // Both lists grow together, offset by the placeholder. If names 0 and 2 of three are
        // usable, offered_ is {0, 2} and combo entry 2 maps through offered_[1] to service index
        // 2.
        offered_.push_back(i);
        c_.connections.push_back(names[i]);
      }
    }
    service_.closeObject();
  }
  c_.timerRunning = false;
  reset();
}

void StartDialog::closeSession() {
  c_.timerRunning = false;
  service_.closeObject();
}

// Returns to the placeholder with no object open, but keeps the connections and offered_, so the
// user can choose again.
void StartDialog::reset() {
  closeSession();
  c_.connection = 0;
  c_.gamesEnabled = false;
  c_.createEnabled = false;
  c_.nameEnabled = false;
  c_.name.clear();
  ++c_.nameSet;
  c_.games.clear();
  c_.game = -1;
  ++c_.gamesFilled;
  sessions_.clear();
}

void StartDialog::end(int32_t value) {
  endValue_ = value;
  c_.ended = true;
}

void StartDialog::cancel() {
  // After a create or join the object must stay open for the caller. A late cancel would otherwise
  // close it and overwrite the outcome.
  if (c_.ended) return;
  closeSession();
  end(kDialogCancelled);
}

void StartDialog::closeRequest() {
  cancel();
}

void StartDialog::createGame() {
  if (c_.ended) return;
  if (createNewGame()) {
    c_.timerRunning = false;
    end(kDialogCreated);
  }
}

void StartDialog::connectionChanged(int index) {
  if (c_.ended) return;
  c_.connection = index;
  if (selectConnection()) {
    c_.nameEnabled = true;
    c_.createEnabled = true;
  } else {
    // Picking the placeholder also ends here, since selectConnection() rejects entry 0.
    reset();
  }
}

void StartDialog::gameSelected(int index) {
  c_.game = index >= 0 && static_cast<size_t>(index) < c_.games.size() ? index : -1;
}

void StartDialog::gameActivated() {
  if (c_.ended || !c_.gamesEnabled) return;
  if (joinSelectedGame()) {
    c_.timerRunning = false;
    end(kDialogJoined);
  }
}

void StartDialog::nameEdited(const std::string& text) {
  c_.name = text;
}

void StartDialog::timer() {
  if (c_.ended || !c_.timerRunning || messages_ > 0) return;
  if (!refreshGames()) reset();
}

bool StartDialog::selectConnection() {
  int sel = c_.connection;
  if (sel <= 0 || static_cast<size_t>(sel) >= c_.connections.size()) return false;
  // This also stops the timer, so no tick refreshes while initializeConnection() may be asking the
  // user something. refreshGames() starts it again once a listing succeeds.
  closeSession();
  if (!service_.openObject()) return false;
  size_t index = offered_[static_cast<size_t>(sel) - 1];
  DialogService::Result r = service_.initializeConnection(index);
  if (r != DialogService::Result::Ok) {
    // A user who declined needs no message, so UserCancel fails silently.
    if (r == DialogService::Result::Failed)
      show("Unable to open ", kSessionError, pd::MessageIcon::Warning, false,
           c_.connections[static_cast<size_t>(sel)]);
    closeSession();
    return false;
  }
  return refreshGames();
}

bool StartDialog::refreshGames() {
  if (!service_.hasObject()) return false;
  sessions_.clear();
  c_.gamesEnabled = true;
  c_.games.clear();
  // The old selection is an index into the list just cleared, so it cannot carry over.
  c_.game = -1;
  ++c_.gamesFilled;
  DialogService::Result r = service_.enumSessions(sessions_);
  if (r != DialogService::Result::Ok) {
    sessions_.clear();
    // Closing before the message means the timer is already off when the box opens.
    closeSession();
    if (r == DialogService::Result::Failed)
      show("Unable to enumerate sessions", kSessionError, pd::MessageIcon::Warning, false);
    return false;
  }
  c_.timerRunning = true;
  // Rows of c_.games match sessions_ index by index, which joinSelectedGame() relies on.
  for (const DialogService::Game& g : sessions_) c_.games.push_back(g.name);
  if (sessions_.empty()) {
    c_.games.push_back(kNoGames);
    c_.gamesEnabled = false;
  }
  return true;
}

bool StartDialog::createNewGame() {
  if (!service_.hasObject()) return false;
  std::string name = c_.name.substr(0, kMaxGameName);
  if (name.empty()) {
    show("Please enter a name for the new game", kRequest, pd::MessageIcon::Information, true);
    return false;
  }
  if (!service_.openCreate(name)) {
    show("Unable to create new game", kSessionError, pd::MessageIcon::Warning, false);
    return false;
  }
  return true;
}

bool StartDialog::joinSelectedGame() {
  if (!service_.hasObject()) return false;
  // The check is against sessions_, not c_.games: with no games found, the placeholder row gives
  // c_.games one entry while sessions_ is empty, so row 0 is refused.
  if (c_.game < 0 || static_cast<size_t>(c_.game) >= sessions_.size()) return false;
  if (!service_.openJoin(sessions_[static_cast<size_t>(c_.game)])) {
    show("Unable to join game", kSessionError, pd::MessageIcon::Warning, false);
    return false;
  }
  return true;
}

}  // namespace kx
