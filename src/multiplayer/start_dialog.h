// The behaviour of the "Start Multiplayer Game" dialog as a state machine of its own: the
// connection list and the games list, reset, selection, the refresh every second, create,
// join, cancel and close. It talks to the session service through DialogService and to the
// user through DialogUi, so it runs the same behind a window and in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialogs/setup_dialog.h"

namespace kx {

// The dialog's outcomes, as StartNetGame returns them.
constexpr int32_t kDialogCancelled = 0;
constexpr int32_t kDialogJoined = 1;
constexpr int32_t kDialogCreated = 2;

// What the dialog asks of the session service. The service keeps at most one session object;
// the dialog opens it, binds it to a connection, lists the games there and creates or joins
// one. After a create or join the object stays open for the caller to take.
class DialogService {
 public:
  enum class Result { Ok, Failed, UserCancel };
  enum class Probe { Usable, Unusable, NoObject };
  struct Game {
    uint64_t instance = 0;
    std::string name;
  };

  virtual ~DialogService() = default;
  // The connections the service knows, by name, in its own order.
  virtual bool enumConnections(std::vector<std::string>& names) = 0;
  // Tries a connection on a temporary object: NoObject when no object can be made at all.
  virtual Probe probeConnection(size_t index) = 0;
  virtual bool openObject() = 0;  // a fresh session object, replacing any
  virtual bool hasObject() const = 0;
  virtual void closeObject() = 0;  // leaves and forgets the object; harmless without one
  // Binds the object to a connection; UserCancel when the user declined to say where.
  virtual Result initializeConnection(size_t index) = 0;
  // The games found on the connection so far.
  virtual Result enumSessions(std::vector<Game>& found) = 0;
  virtual bool openCreate(const std::string& name) = 0;
  virtual bool openJoin(const Game& game) = 0;
};

// How the dialog reaches the user besides its own controls.
class DialogUi {
 public:
  virtual ~DialogUi() = default;
  virtual void showMessage(const platform::dialogs::MessageSpec& message) = 0;
};

class StartDialog final : public platform::dialogs::SetupEvents {
 public:
  StartDialog(DialogService& service, DialogUi& ui) : service_(service), ui_(ui) {}

  const platform::dialogs::SetupControls& controls() const override { return c_; }
  void initialise() override;
  void connectionChanged(int index) override;
  void gameSelected(int index) override;
  void gameActivated() override;
  void nameEdited(const std::string& text) override;
  void createGame() override;
  void cancel() override;
  void closeRequest() override;
  void timer() override;

  // 0 (cancelled, failed or still open), 1 (joined) or 2 (created).
  int32_t outcome() const { return c_.ended ? endValue_ : kDialogCancelled; }
  // The connections offered after the placeholder: indices into the service's list.
  const std::vector<size_t>& offered() const { return offered_; }
  const std::vector<DialogService::Game>& sessions() const { return sessions_; }

 private:
  void reset();
  void closeSession();
  bool selectConnection();
  bool refreshGames();
  bool createNewGame();
  bool joinSelectedGame();
  void end(int32_t value);
  void show(const char* text, const char* caption, platform::dialogs::MessageIcon icon,
            bool topmost, const std::string& tail = {});

  DialogService& service_;
  DialogUi& ui_;
  platform::dialogs::SetupControls c_;
  std::vector<size_t> offered_;  // service index of each combo box entry after the first
  std::vector<DialogService::Game> sessions_;
  int32_t endValue_ = kDialogCancelled;
  int messages_ = 0;  // message boxes open; the refresh waits while one is
};

}  // namespace kx
