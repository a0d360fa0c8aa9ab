// The display commands: drivers and modes, opening and closing displays, the front and back
// buffers, the current buffer, Flip, VWait and the display queries.
#include "graphics/device_commands.h"
#include "graphics/canvas.h"
#include "graphics/display_driver.h"
#include "graphics/display_host.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "graphics/images.h"
#include "host/host_system.h"
#include "language/strings.h"
#include "platform/video/display.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"

namespace kx {

// The canvas belongs to the device, so it goes back through it while the device is still in the
// state. Callers that close the display run this before closeGraphics, which nulls st.device; the
// other way round the pointer would be dropped without the canvas being freed here. The next Input
// makes a new line canvas.
void freeConsoleLine() {
  GraphicsState& st = graphicsState();
  if (st.consoleLine && st.device) st.device->freeCanvas(st.consoleLine);
  st.consoleLine = nullptr;
}

// The state's pointers are cleared before the device is destroyed, so nothing that reads the state
// during the closing finds a dangling one. The local copy is what closeDisplay compares with the
// host's display; a null device is ignored there.
void closeGraphics() {
  GraphicsState& st = graphicsState();
  GraphicsDevice* device = st.device;
  st.device = nullptr;
  st.currentBuffer = nullptr;
  st.font = nullptr;
  if (HostSystem* h = hostIfAny()) closeDisplay(*h, device);
}

// Any open display must be closed first, because openDisplay returns null while the host still
// holds one. On failure the state is left untouched.
bool openGraphics(int width, int height, int depth, int driver, int flags, bool program) {
  GraphicsState& st = graphicsState();
  GraphicsDevice* device = openDisplay(host(), width, height, depth, driver, flags);
  if (!device) return false;
  st.device = device;
  st.clsColour = 0;
  st.colour = 0xFFFFFFFF;
  // False marks the default window: the first console command then opens a display of the
  // program's own, and EndGraphics has nothing to close.
  st.programGraphics = program;
  st.flags = flags;
  st.font = device->defaultFont();
  setBuffer(device->frontCanvas());
  return true;
}

namespace {

// Bits tested by openDisplay. Scaling counts only together with the window bit, so 3 is a scaled
// window.
constexpr int kWindowed = 1;
constexpr int kScaled = 2;

// The selected driver, or null when the selection names none.
const DisplayDriver* selectedDriver() {
  return driverAt(graphicsState().selectedDriver);
}

// Driver and mode numbers are checked in every run: a number naming none raises its error.
const DisplayDriver& checkedDriver(int32_t driver) {
  // Programs count from 1 and driverAt from 0: driver 1 is index 0, and driver 0 becomes -1, which
  // names none.
  const DisplayDriver* d = driverAt(driver - 1);
  if (!d) runtimeError("Illegal graphics driver index");
  return *d;
}

const DisplayMode& checkedMode(int32_t mode) {
  const DisplayDriver* d = selectedDriver();
  // The test below 1 is needed on its own: mode 0 would pass the size comparison, and the index 0
  // - 1 would then wrap to a huge value.
  if (!d || mode < 1 || static_cast<size_t>(mode) > d->modes.size())
    runtimeError("Illegal graphics mode index");
  return d->modes[static_cast<size_t>(mode) - 1];
}

int32_t cmdCountGfxDrivers() {
  return static_cast<int32_t>(displayDrivers().size());
}

Str cmdGfxDriverName(int32_t driver) {
  return makeString(checkedDriver(driver).name);
}

// The check comes first, so a bad number keeps the former selection. Mode queries follow the new
// driver at once, an open display only at the next Graphics.
void cmdSetGfxDriver(int32_t driver) {
  checkedDriver(driver);
  graphicsState().selectedDriver = driver - 1;
}

int32_t cmdCountGfxModes() {
  const DisplayDriver* d = selectedDriver();
  return d ? static_cast<int32_t>(d->modes.size()) : 0;
}

int32_t cmdGfxModeWidth(int32_t mode) {
  return checkedMode(mode).width;
}

int32_t cmdGfxModeHeight(int32_t mode) {
  return checkedMode(mode).height;
}

int32_t cmdGfxModeDepth(int32_t mode) {
  return checkedMode(mode).depth;
}

int32_t cmdFindGfxMode(int32_t width, int32_t height, int32_t depth) {
  const DisplayDriver* d = selectedDriver();
  return d ? findMode(*d, width, height, depth) : 0;
}

int32_t cmdGfxModeExists(int32_t width, int32_t height, int32_t depth) {
  return cmdFindGfxMode(width, height, depth) != 0 ? 1 : 0;
}

// Saturates instead of wrapping: 4294967296 bytes are reported as 2147483647.
int32_t clampMemory(int64_t bytes) {
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

int32_t cmdAvailVidMem() {
  return clampMemory(graphicsDevice().availableVideoMemory());
}
int32_t cmdTotalVidMem() {
  return clampMemory(graphicsDevice().totalVideoMemory());
}

// The mode is checked before anything is freed, so an illegal one raises its error with the
// current display still open.
void cmdGraphics(int32_t width, int32_t height, int32_t depth, int32_t mode) {
  int flags;
  switch (mode) {
    case 0:
      flags = debugMode() ? kWindowed : 0;
      break;
    case 1:
      flags = 0;
      break;
    case 2:
      flags = kWindowed;
      break;
    case 3:
      flags = kWindowed | kScaled;
      break;
    default:
      runtimeError("Illegal Graphics mode");
  }
  // Images and the console line go while their device is still open, and the old display closes
  // before the new one opens. If the opening fails, the old display is already gone.
  freeAllImages();
  freeConsoleLine();
  closeGraphics();
  if (!openGraphics(width, height, depth, graphicsState().selectedDriver, flags, true))
    runtimeError("Unable to set graphics mode");
}

// Images and the console line are freed even when the default window is already showing; only the
// reopening is skipped then.
void cmdEndGraphics() {
  freeAllImages();
  freeConsoleLine();
  if (!graphicsState().programGraphics) return;
  closeGraphics();
  if (!openGraphics(platform::kDefaultWindowWidth, platform::kDefaultWindowHeight, 0, 0, kWindowed,
                    false))
    runtimeError("Unable to set graphics mode");
}

int32_t cmdFrontBuffer() {
  return handleOf(graphicsDevice().frontCanvas());
}
int32_t cmdBackBuffer() {
  return handleOf(graphicsDevice().backCanvas());
}

int32_t cmdScanLine() {
  return graphicsDevice().scanLine();
}

void cmdVWait(int32_t) {
  HostSystem& h = host();
  h.pump();
  graphicsDevice().waitVerticalBlank();
  // Handles events that arrived during the wait, so that endIfEnded acts on a request to end
  // without waiting for another command.
  h.pump();
  endIfEnded();
}

// presentDisplay pumps the host before and after the flip, so only the check for the program's end
// is left here.
void cmdFlip(int32_t vwait) {
  presentDisplay(host(), vwait != 0);
  endIfEnded();
}

int32_t cmdGraphicsWidth() {
  return graphicsDevice().frontCanvas()->width();
}
int32_t cmdGraphicsHeight() {
  return graphicsDevice().frontCanvas()->height();
}
int32_t cmdGraphicsDepth() {
  return graphicsDevice().frontCanvas()->format().depth();
}

void cmdSetBuffer(int32_t buffer) {
  // 0 is refused: a null current buffer would leave every later drawing command without a target.
  setBuffer(&namedBuffer(buffer));
}

int32_t cmdGraphicsBuffer() {
  return handleOf(graphicsState().currentBuffer);
}

}  // namespace

// Gives code outside this file, such as the console's first command, the same path as Graphics,
// including the freed images and the errors raised.
void setGraphicsMode(int32_t width, int32_t height, int32_t depth, int32_t mode) {
  cmdGraphics(width, height, depth, mode);
}

void linkDeviceCommands(const Register& reg) {
  reg("%CountGfxDrivers", KX_HANDLER(cmdCountGfxDrivers));
  reg("$GfxDriverName%driver", KX_HANDLER(cmdGfxDriverName));
  reg("SetGfxDriver%driver", KX_HANDLER(cmdSetGfxDriver));
  reg("%CountGfxModes", KX_HANDLER(cmdCountGfxModes));
  reg("%GfxModeWidth%mode", KX_HANDLER(cmdGfxModeWidth));
  reg("%GfxModeHeight%mode", KX_HANDLER(cmdGfxModeHeight));
  reg("%GfxModeDepth%mode", KX_HANDLER(cmdGfxModeDepth));
  reg("%FindGfxMode%width%height%depth", KX_HANDLER(cmdFindGfxMode));
  reg("%GfxModeExists%width%height%depth", KX_HANDLER(cmdGfxModeExists));
  reg("%AvailVidMem", KX_HANDLER(cmdAvailVidMem));
  reg("%TotalVidMem", KX_HANDLER(cmdTotalVidMem));
  // Depth and mode may be left out: both are then 0, which opens full screen, or a window in debug
  // mode.
  reg("Graphics%width%height%depth=0%mode=0", KX_HANDLER(cmdGraphics));
  reg("EndGraphics", KX_HANDLER(cmdEndGraphics));
  reg("%FrontBuffer", KX_HANDLER(cmdFrontBuffer));
  reg("%BackBuffer", KX_HANDLER(cmdBackBuffer));
  reg("%ScanLine", KX_HANDLER(cmdScanLine));
  reg("VWait%frames=1", KX_HANDLER(cmdVWait));
  reg("Flip%vwait=1", KX_HANDLER(cmdFlip));
  reg("%GraphicsWidth", KX_HANDLER(cmdGraphicsWidth));
  reg("%GraphicsHeight", KX_HANDLER(cmdGraphicsHeight));
  reg("%GraphicsDepth", KX_HANDLER(cmdGraphicsDepth));
  reg("SetBuffer%buffer", KX_HANDLER(cmdSetBuffer));
  reg("%GraphicsBuffer", KX_HANDLER(cmdGraphicsBuffer));
}

}  // namespace kx
