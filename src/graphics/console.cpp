// The console: the front buffer used as a text screen with a pixel cursor that moves line by
// line and scrolls the screen up when a line would pass the bottom (Write, Print, Locate), and
// the Input line editor with its blinking caret and key repeat.
#include "graphics/console.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "graphics/canvas.h"
#include "graphics/device_commands.h"
#include "graphics/font.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "graphics/key_repeat.h"
#include "host/host_system.h"
#include "input/input_driver.h"
#include "input/input_library.h"
#include "language/strings.h"
#include "platform/video/display.h"
#include "runtime/errors.h"

namespace kx {
namespace {

// The front canvas's drawing state while a console command runs: the command draws on the
// whole canvas with no origin or handle, and gives the state back when it ends.
class ConsoleSession {
 public:
  ConsoleSession() {
    GraphicsState& st = graphicsState();
    // The console needs a display of the program's own: the first console command opens the
    // default window (which frees every image).
    if (!st.programGraphics)
      setGraphicsMode(platform::kDefaultWindowWidth, platform::kDefaultWindowHeight, 0, 2);
    front_ = st.device->frontCanvas();
    savedOrigin_[0] = front_->originX(), savedOrigin_[1] = front_->originY();
    savedHandle_[0] = front_->handleX(), savedHandle_[1] = front_->handleY();
    savedViewport_ = front_->viewport();
    front_->setOrigin(0, 0);
    front_->setHandle(0, 0);
    front_->resetViewport();
    if (front_ != st.currentBuffer) {
      front_->setFont(st.font);
      front_->setColour(st.colour);
    }
    scrollForLine();
  }

  ~ConsoleSession() {
    if (!ended_) restore();
  }

  // The command's end: restores the canvas; a program told to end while the command ran ends
  // here, quietly.
  void end() {
    ended_ = true;
    restore();
    endIfEnded();
  }

  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  Canvas& front() { return *front_; }
  Font* font() const { return graphicsState().font; }
  int lineHeight() const { return font() ? font()->height() : 0; }

  // Draws text at the cursor in the current font and colour.
  void drawAtCursor(std::string_view text) {
    GraphicsState& st = graphicsState();
    if (Font* f = front_->font()) f->drawText(*front_, st.consoleX, st.consoleY, text);
  }

 private:
  // When the next line would reach past the bottom, the screen moves up to make room and the
  // freed rows are cleared in the cls colour.
  void scrollForLine() {
    GraphicsState& st = graphicsState();
    const int h = lineHeight();
    const int fh = front_->height(), fw = front_->width();
    const int64_t c = int64_t{st.consoleY} + h - fh;
    if (c <= 0) return;
    st.consoleY = fh - h;
    if (c < fh)
      front_->blit(0, 0, *front_, 0, static_cast<int32_t>(c), fw, static_cast<int32_t>(fh - c),
                   true);
    const int32_t rows = static_cast<int32_t>(std::min<int64_t>(c, fh));
    front_->setColour(st.clsColour);
    front_->rect(0, fh - rows, fw, rows, true);
    front_->setColour(st.colour);
  }

  void restore() {
    front_->setViewport(savedViewport_);
    front_->setHandle(savedHandle_[0], savedHandle_[1]);
    front_->setOrigin(savedOrigin_[0], savedOrigin_[1]);
    GraphicsState& st = graphicsState();
    if (front_ == st.currentBuffer) front_->setColour(st.colour);
  }

  Canvas* front_;
  int32_t savedOrigin_[2];
  int32_t savedHandle_[2];
  Rect savedViewport_;
  bool ended_ = false;
};

void cmdWrite(Str text) {
  const std::string s = takeString(text);
  ConsoleSession console;
  console.drawAtCursor(s);
  GraphicsState& st = graphicsState();
  const int64_t w = console.font() ? console.font()->stringWidth(s) : 0;
  st.consoleX = static_cast<int>(std::min<int64_t>(st.consoleX + w, INT32_MAX));
  console.end();
}

void cmdPrint(Str text) {
  const std::string s = takeString(text);
  ConsoleSession console;
  console.drawAtCursor(s);
  GraphicsState& st = graphicsState();
  st.consoleX = 0;
  st.consoleY += console.lineHeight();
  console.end();
}

// Character codes the editor acts on, as the keyboard's translation gives them; 0 stands for
// the program being told to end.
enum EditKey {
  kKeyNone = 0,
  kKeyHome = 1,
  kKeyEnd = 2,
  kKeyDelete = 4,
  kKeyBackspace = 8,
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeyRight = 30,
  kKeyLeft = 31,
};

constexpr uint32_t kBlinkMs = 320;  // caret shown, then hidden, for this long each
constexpr int32_t kPollMs = 20;

// One Input: the line being edited on the console line canvas, with its blinking caret and the
// repeat of a held key. Keys come from the run's keyboard; without one nothing is typed and
// only the end of the program ends the wait. The text is kept as two strings meeting at the
// caret (the part after it reversed) with the widths kept as keys change them, and only the
// characters that reach into the line are drawn, so a key costs the same however long the
// line has grown.
class LineEditor {
 public:
  LineEditor(Canvas& front, Canvas& line, Font& font)
      : front_(front), line_(line), font_(font), h_(font.height()) {}

  std::string edit() {
    startX_ = graphicsState().consoleX;
    for (bool finished = false; !finished;) {
      caretX_ = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{startX_} + beforeWidth_, INT32_MIN, INT32_MAX));
      caretW_ = !after_.empty() ? width(after_.back()) : font_.charWidth('X');
      finished = act(waitForKey());
      redraw();
    }
    return before_ + std::string(after_.rbegin(), after_.rend());
  }

 private:
  int width(char c) const { return font_.charWidth(static_cast<uint8_t>(c)); }

  void clear() {
    before_.clear();
    after_.clear();
    beforeWidth_ = allWidth_ = 0;
  }

  // Applies a key; true when it ends the editing.
  bool act(int k) {
    switch (k) {
      case kKeyReturn:
        return true;
      case kKeyNone:
        clear();
        return true;
      case kKeyEscape:
        clear();
        break;
      case kKeyRight:
        if (!after_.empty()) {
          beforeWidth_ += width(after_.back());
          before_.push_back(after_.back());
          after_.pop_back();
        }
        break;
      case kKeyLeft:
        if (!before_.empty()) {
          beforeWidth_ -= width(before_.back());
          after_.push_back(before_.back());
          before_.pop_back();
        }
        break;
      case kKeyBackspace:
        if (!before_.empty()) {
          beforeWidth_ -= width(before_.back());
          allWidth_ -= width(before_.back());
          before_.pop_back();
        }
        break;
      case kKeyHome:
        after_.append(before_.rbegin(), before_.rend());
        before_.clear();
        beforeWidth_ = 0;
        break;
      case kKeyEnd:
        before_.append(after_.rbegin(), after_.rend());
        after_.clear();
        beforeWidth_ = allWidth_;
        break;
      case kKeyDelete:
        if (!after_.empty()) {
          allWidth_ -= width(after_.back());
          after_.pop_back();
        }
        break;
      default:
        // Only characters the font has a cell of its own for are taken.
        if (font_.hasCell(k)) {
          before_.push_back(static_cast<char>(k));
          beforeWidth_ += width(before_.back());
          allWidth_ += width(before_.back());
        }
        break;
    }
    return false;
  }

  // The leading characters of the line that start inside the screen's width: the ones text
  // drawn from startX_ shows.
  std::string shownText() const {
    const int64_t room = int64_t{front_.width()} - startX_;
    std::string shown;
    int64_t x = 0;
    auto take = [&](char c) {
      if (x >= room) return false;
      shown.push_back(c);
      x += width(c);
      return true;
    };
    for (char c : before_)
      if (!take(c)) return shown;
    for (auto it = after_.rbegin(); it != after_.rend(); ++it)
      if (!take(*it)) break;
    return shown;
  }

  // The saved screen line with the text on it, copied onto the screen.
  void redraw() {
    const int w = front_.width();
    const int32_t y = graphicsState().consoleY;
    line_.blit(0, h_, line_, 0, 0, w, h_, true);
    font_.drawText(line_, startX_, h_, shownText());
    front_.blit(0, y, line_, 0, h_, w, h_, true);
  }

  // Draws the caret for a blink phase: a reverse-video block in even phases, the plain line in
  // odd ones, with the character under the caret on top.
  void drawCaret(uint32_t phase) {
    GraphicsState& st = graphicsState();
    const int32_t y = st.consoleY;
    if (phase % 2 == 0) {
      front_.setColour(st.clsColour ^ 0xFFFFFF);
      front_.rect(caretX_, y, caretW_, h_, true);
      front_.setColour(st.clsColour);
    } else {
      front_.blit(caretX_, y, line_, caretX_, 0, caretW_, h_, true);
      front_.setColour(st.colour);
    }
    if (!after_.empty()) font_.drawText(front_, caretX_, y, std::string_view(&after_.back(), 1));
  }

  // Waits for a character: a newly queued key that gives one, or the held key repeating.
  // Gives 0 when the program is told to end.
  int waitForKey() {
    HostSystem& h = host();
    if (h.ended()) return kKeyNone;
    const uint32_t t0 = h.milliSecs();
    uint32_t lastPhase = UINT32_MAX;
    for (;;) {
      const uint32_t phase = (h.milliSecs() - t0) / kBlinkMs;
      if (phase != lastPhase) {
        lastPhase = phase;
        drawCaret(phase);
      }
      InputDriver* input = inputDriverIfAny();
      KeyboardDevice* keyboard = input ? input->keyboard() : nullptr;
      if (keyboard) {
        // Queued keys without a character (Shift, Control) are passed over at once, not one a
        // wait: the key typed with Shift is read while the Shift that came before it is held.
        int key = keyboard->next();
        int c = key ? input->translate(key) : 0;
        while (key && !c) {
          key = keyboard->next();
          c = key ? input->translate(key) : 0;
        }
        if (c) {
          repeat_.press(key, h.milliSecs());
          return c;
        }
        if (repeat_.held()) {
          if (!keyboard->keyDown(repeat_.held())) {
            repeat_.forget();
          } else if (repeat_.due(h.milliSecs())) {
            if (const int c = input->translate(repeat_.held())) {
              repeat_.repeated();
              return c;
            }
          }
        }
      }
      h.delay(kPollMs);
      if (h.ended()) return kKeyNone;
    }
  }

  Canvas& front_;
  Canvas& line_;
  Font& font_;
  int h_;
  int32_t startX_ = 0;
  std::string before_;       // the text before the caret
  std::string after_;        // the text after the caret, last character first
  int64_t beforeWidth_ = 0;  // the width of before_
  int64_t allWidth_ = 0;     // the width of the whole text
  int32_t caretX_ = 0;
  int caretW_ = 0;
  KeyRepeat repeat_;  // lives for the whole Input
};

Str cmdInput(Str prompt) {
  const std::string promptText = takeString(prompt);
  ConsoleSession console;
  GraphicsState& st = graphicsState();
  Canvas& front = console.front();
  const int h = console.lineHeight();
  // The line canvas keeps the screen line (top half) and the line being edited (bottom).
  Canvas* line = st.consoleLine;
  if (!line || line->width() < front.width() || line->height() < 2 * h) {
    freeConsoleLine();
    line = h > 0 ? st.device->createCanvas(front.width(), 2 * h) : nullptr;
    st.consoleLine = line;
  }
  if (!line || !st.font) {
    console.end();
    return makeString("");
  }
  console.drawAtCursor(promptText);
  st.consoleX = static_cast<int32_t>(
      std::min<int64_t>(st.consoleX + st.font->stringWidth(promptText), INT32_MAX));
  line->setFont(st.font);
  line->setColour(st.colour);
  line->blit(0, 0, front, 0, st.consoleY, front.width(), h, true);

  const std::string text = LineEditor(front, *line, *st.font).edit();
  st.consoleX = 0;
  st.consoleY += h;
  console.end();
  return makeString(text);
}

void cmdLocate(int32_t x, int32_t y) {
  GraphicsState& st = graphicsState();
  if (!st.device) return;
  const Canvas* front = st.device->frontCanvas();
  st.consoleX = std::clamp(x, 0, front->width());
  st.consoleY = std::clamp(y, 0, front->height());
}

}  // namespace

void linkConsoleCommands(const Register& reg) {
  reg("Write$string", KX_HANDLER(cmdWrite));
  reg("Print$string=\"\"", KX_HANDLER(cmdPrint));
  reg("$Input$prompt=\"\"", KX_HANDLER(cmdInput));
  reg("Locate%x%y", KX_HANDLER(cmdLocate));
}

}  // namespace kx
