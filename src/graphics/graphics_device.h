// The GraphicsDevice: one open display. It owns the front and back canvases, every canvas made
// or loaded through it (image frames, font and console canvases) and the presenter that shows
// the front canvas in the host window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/video/surface.h"
#include "runtime/handles.h"

namespace kx {

class Canvas;
class Font;

namespace platform {
class Display;
class Window;
}  // namespace platform

// What a display is opened as.
struct DisplayRequest {
  int width = 0;
  int height = 0;
  int depth = 0;   // full screen: 16, 24 or 32 (0 is resolved before the device is made)
  int driver = 0;  // 0-based display index
  bool windowed = true;
  bool scaled = false;  // windowed only: the canvas is stretched over a resizable client area
};

class GraphicsDevice final {
 public:
  // Opens a display in the host window. Windowed displays use one 32-bit surface shared by
  // the front and back canvases; full screen uses two surfaces of the depth asked for. Both
  // buffers start cleared to black. Returns null with the cause in `error` on failure.
  static std::unique_ptr<GraphicsDevice> open(platform::Window& window, const DisplayRequest& req,
                                              std::string& error);
  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  Canvas* frontCanvas() { return front_; }
  Canvas* backCanvas() { return back_; }
  const Canvas* frontCanvas() const { return front_; }
  bool windowed() const { return request_.windowed; }
  bool scaled() const { return request_.scaled; }
  const DisplayRequest& request() const { return request_; }

  // The pixel format shared by every canvas of the device.
  const platform::PixelFormatDesc& format() const { return format_; }

  // A new canvas of the device's format, registered and cleared to its cls colour (black);
  // null if the surface cannot be made.
  Canvas* createCanvas(int width, int height);
  // A canvas holding the decoded image file, registered, not cleared; null on failure, with
  // the reason in why when given.
  Canvas* loadCanvas(const std::string& file, std::string* why = nullptr);
  // Unregisters and destroys a registered canvas; anything else is ignored.
  void freeCanvas(Canvas* canvas);
  // True for a registered canvas and for the front and back canvases.
  bool isCanvas(const Canvas* canvas) const;
  // The canvas behind a program's buffer handle (a registered canvas or the front or back
  // canvas); null for any other handle.
  Canvas* findCanvas(int32_t handle) const;
  size_t canvasCount() const { return canvases_.size(); }
  // Width of the front canvas: fonts lay their atlas rows out against it.
  int frontWidth() const;

  // The default font of the device's canvases ("courier", 12). Its face is opened and drawn
  // at its first use; when no face can be opened it has no height and draws nothing.
  Font* defaultFont() { return defaultFont_; }
  // A new font of the face, or, for a name with a ".", of the font file of that name (added
  // to the system until the device goes; the text before the first "." names the face),
  // registered; null on failure, with the reason in why when given. The atlas is laid out
  // against the front canvas's width.
  Font* loadFont(const std::string& name, int height, bool bold, bool italic, bool underline,
                 std::string* why = nullptr);
  // Unregisters and destroys a registered font other than the default font; canvases that
  // used it fall back on the default font. Anything else is ignored.
  void freeFont(Font* font);
  // True for a font of the device (the default font included).
  bool isFont(const Font* font) const;
  size_t fontCount() const { return fonts_.size(); }
  // Names of the font files the device's font loads added.
  const std::set<std::string>& addedFontFiles() const { return fontFiles_; }

  // Presents the back buffer (Flip). Windowed: the back canvas's change count is copied into
  // the front's and the front is shown if it changed since it was last presented. Full
  // screen: the back buffer is shown and the front and back pixels are exchanged. vwait paces
  // the frame at the display's refresh.
  void flip(bool vwait);
  // Waits for the start of the next vertical blank.
  void waitVerticalBlank();
  // The current scan line of the display, derived from the refresh clock.
  int scanLine() const;
  // Video memory figures; 0 where the platform reports none.
  int64_t totalVideoMemory() const;
  int64_t availableVideoMemory() const;
  // Refresh rate the display paces at, in hertz.
  int refreshRate() const;

  // Change count of the front canvas last shown in the window.
  uint32_t presentedCount() const { return presentedCount_.load(); }

  // The repaint timer's check: shows the front canvas if it changed since it was last shown.
  void repaintIfChanged();

  // The window's paint, and keeping the surfaces across a full-screen pause.
  void paintWindow();
  void backupSurfaces();
  void restoreSurfaces();

  // The presenter (tests and the host's window handling).
  platform::Display& display() { return *display_; }

 private:
  GraphicsDevice(const DisplayRequest& req, const platform::PixelFormatDesc& format,
                 std::unique_ptr<platform::Display> display);
  void showFront();
  void exchangeBuffers();
  // Full screen: the rows [top, bottom) in which the back buffer differs from the frame on the
  // screen (the last one presented).
  void rowsToPresent(int& top, int& bottom);
  Font* makeDefaultFont();
  void destroyFont(Font* font);
  void freeFonts();
  void removeFontFiles();

  DisplayRequest request_;
  platform::PixelFormatDesc format_;
  std::unique_ptr<platform::Display> display_;
  Canvas* front_ = nullptr;
  Canvas* back_ = nullptr;
  HandleSet<Canvas> canvases_;
  Font* defaultFont_ = nullptr;
  std::set<Font*> fonts_;
  std::set<std::string> fontFiles_;
  std::atomic<uint32_t> presentedCount_{0};
  // Full screen: rows in which the frame on the screen differs from the one shown before it;
  // unknown (the whole frame) after a present of the front buffer.
  bool lastChangeKnown_ = false;
  int lastChangedTop_ = 0, lastChangedBottom_ = 0;
};

}  // namespace kx
