// The multiplayer set-up dialog's window: the state of its controls as plain data, the events
// the window reports to the logic behind it, its message boxes and the host address prompt.
// The window only shows what the logic decides; every rule lives behind SetupEvents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::platform::dialogs {

enum class MessageIcon { Warning, Information };

struct MessageSpec {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Warning;
  bool topmost = false;  // kept above other windows and brought to the foreground
};

// What the window shows. The logic changes these fields and the window follows them after
// every event it reports.
struct SetupControls {
  std::vector<std::string> connections;  // the combo box's entries, in order
  int connection = 0;                    // its selected entry
  std::vector<std::string> games;        // the games list's lines
  uint64_t gamesFilled = 0;              // changes each time the list is emptied and refilled
  bool gamesEnabled = false;
  int game = -1;  // the games list's selected line, -1 for none
  std::string name;
  uint64_t nameSet = 0;  // changes each time the logic replaces the name's text
  bool nameEnabled = false;
  bool createEnabled = false;
  bool timerRunning = false;  // while set the window reports `timer` once a second
  bool ended = false;         // the window closes once this is set
};

class SetupEvents {
 public:
  virtual ~SetupEvents() = default;
  virtual const SetupControls& controls() const = 0;
  virtual void initialise() = 0;                  // the window is about to show
  virtual void connectionChanged(int index) = 0;  // the user picked a combo box entry
  virtual void gameSelected(int index) = 0;       // the list's selection changed (-1: none)
  virtual void gameActivated() = 0;               // a double-click in the games list
  virtual void nameEdited(const std::string& text) = 0;
  virtual void createGame() = 0;    // the create button, or Return in the name field
  virtual void cancel() = 0;        // the cancel button
  virtual void closeRequest() = 0;  // the window's close box or Escape
  virtual void timer() = 0;         // the refresh timer's tick
};

// Whether a dialog can be shown: brings up the toolkit on first use; false without a display.
bool dialogsAvailable();

// Shows the modal dialog "Start Multiplayer Game" and runs it until the logic ends it. False
// when no display is available, in which case nothing is shown and no event is reported.
bool runSetupDialog(SetupEvents& events);

// A modal message box with an OK button, owned by the set-up dialog while one is open. Without a
// display the caption and text go to standard error.
void showDialogMessage(const MessageSpec& message);

// Asks for the address of the machine that hosts the games. True with the text given (empty
// means a search of the local network), false when the user cancels or nothing can be shown.
bool promptHostAddress(std::string& address);

}  // namespace kx::platform::dialogs
