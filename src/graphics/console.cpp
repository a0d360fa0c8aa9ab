// The console: the front buffer used as a text screen with a pixel cursor that moves line by
// line and scrolls the screen up when a line would pass the bottom (Write, Print, Locate), and
// the Input line editor with its blinking caret and key repeat.
#include <algorithm>
#include <string>

#include "graphics/canvas.h"
#include "graphics/device_commands.h"
#include "graphics/font.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "graphics/text_commands.h"
#include "language/strings.h"
#include "runtime/errors.h"

namespace kx {
namespace {

// The front canvas's drawing state while a console command runs: the command draws on the
// whole canvas with no origin or handle, and gives the state back when it ends.
class ConsoleSession {
 public:
  ConsoleSession() {
    GraphicsState& st = graphicsState();
    // The console needs a display of the program's own: the first console command opens a
    // 400 x 300 window (which frees every image).
    if (!st.programGraphics) setGraphicsMode(400, 300, 0, 2);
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
  reg("Locate%x%y", KX_HANDLER(cmdLocate));
}

}  // namespace kx
