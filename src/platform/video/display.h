// Presentation of canvas pixels in the host window over SDL2: written straight into the
// window's surface where no renderer runs on a GPU, else through a renderer and a streaming
// texture; shown 1:1 in a window, stretched over a resizable window, or in desktop full screen
// scaled to fit with the aspect kept (nearest pixel, black bars). Vertical
// blanks come from the renderer's vsync where it has one, else from a paced wait on a clock
// grid at the display's refresh period (60 Hz when the display reports none), so frames are
// paced the same way in every environment, headless included. Also lists the displays and the
// modes a program can open on them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/surface.h"

namespace kx::platform {

class Window;

// A display (monitor) as the system reports it.
struct DisplayInfo {
  std::string name;
  int desktopWidth = 0;
  int desktopHeight = 0;
  int refreshRate = 0;  // hertz, 0 when unknown
  // Resolutions a program can open on it, each in 16, 24 and 32 bits (see displayModes).
  struct Mode {
    int width, height, depth;
  };
  std::vector<Mode> modes;
};

// Enumerates the displays and their modes. Needs the video subsystem (the host window has
// started it); empty without one.
std::vector<DisplayInfo> enumerateDisplays();

// What the device score counts for a depth: the capabilities a classic full-screen device
// reported. Our blitter fills, copies and colour-keys every format in software and surfaces
// may be of any width, so three points hold for every depth; a hardware blit is counted only
// for the format the presenter takes without conversion (32 bits), which makes a depth of 0
// choose 32 bits.
struct DeviceCaps {
  bool hardwareBlit;
  bool colourFill;
  bool colourKeyBlit;
  bool wideSurfaces;
  int score() const { return hardwareBlit + colourFill + colourKeyBlit + wideSurfaces; }
};
DeviceCaps deviceCaps(int depth);

enum class Presentation { Window, ScaledWindow, FullScreen };

// The window a run starts with, and the one the console and EndGraphics go back to.
inline constexpr int kDefaultWindowWidth = 400;
inline constexpr int kDefaultWindowHeight = 300;

// The whole factor by which a window showing a width x height canvas opens on the display so
// that it looks as large as on a desktop of ordinary density: the desktop's scale (GDK_SCALE),
// else the display's density over 96 dots per inch, lowered until the window fits the
// display's usable area; at least 1.
int comfortableWindowScale(int displayIndex, int width, int height);

class Display {
 public:
  // A presenter for the window; the window must already have the size and mode wanted
  // (Window::setClientSize, setFullScreen). width x height is the canvas size; format is the
  // pixel format of what present() gets. Null with the cause in error on failure.
  static std::unique_ptr<Display> open(Window& window, Presentation how, int width, int height,
                                       const PixelFormatDesc& format, int displayIndex,
                                       std::string& error);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Shows the surface (which has the canvas size and format) as the presentation asks. With
  // vwait the frame is paced to the display's refresh (vsync, else the clock grid); without
  // it, it is shown at once.
  // The output keeps what it was last shown, so a caller that knows only rows [changedTop,
  // changedBottom) differ from the frame presented last may say so, and only those are sent
  // (a renderer's texture in a window; the window surface in every presentation).
  void present(const Surface& frame, bool vwait, int changedTop = 0, int changedBottom = 1 << 30);
  // Waits for the start of the next vertical blank (the next boundary of the refresh grid).
  void waitVerticalBlank();
  // Position within the current refresh period, 0 <= phase < 1.
  double refreshPhase() const;
  int refreshRate() const { return refreshRate_; }
  bool hasVsync() const { return vsync_; }
  Presentation presentation() const { return how_; }
  // Shows later frames another way (the switch between full screen and the window); the next
  // present sends the whole frame.
  void setPresentation(Presentation how);
  // With integerScale, a scaled window and full screen show the canvas at the largest whole
  // multiple of its size that fits, centred with black bars; a client area smaller than the
  // canvas still gets it scaled down to fit.
  void setIntegerScale(bool on) { integerScale_ = on; }
  bool integerScale() const { return integerScale_; }
  const char* rendererName() const;
  // Where the canvas lands in the window's client area (x, y, w, h) at the last present.
  void outputRect(int& x, int& y, int& w, int& h) const;
  // The window's client area as last drawn, as ARGB pixels row by row (a screenshot of the
  // window); false if the renderer cannot read it back.
  bool readOutput(std::vector<uint32_t>& argb, int& width, int& height) const;
  // Number of frames shown (tests and diagnostics).
  uint64_t presentCount() const { return presents_; }

 private:
  struct Impl;
  explicit Display(std::unique_ptr<Impl> impl, Presentation how, int refreshRate, bool vsync);
  void waitUntilNextBoundary();
  // Uploads rows [top, bottom) of the frame's w leftmost columns into the canvas-sized texture.
  void upload(const Surface& frame, int w, int top, int bottom);
  // Scales the frame (nearest pixel) into the output-sized texture at the rectangle dx, dy,
  // dw, dh with black bars around it, and copies that texture to the output.
  void presentScaled(const Surface& frame, int dx, int dy, int dw, int dh, int ow, int oh);

  std::unique_ptr<Impl> impl_;
  Presentation how_;
  bool integerScale_ = false;
  int refreshRate_;
  bool vsync_;
  // Pacing runs on the process clock (platform/system/clock.h), virtual or real.
  std::chrono::nanoseconds epoch_;
  std::chrono::nanoseconds period_;
  std::chrono::nanoseconds lastSyncedPresent_{};
  uint64_t presents_ = 0;
  int filledW_ = 0, filledH_ = 0;  // the part of the canvas texture a whole frame filled
};

}  // namespace kx::platform
