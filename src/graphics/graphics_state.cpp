// The shared graphics state, the buffer check and SetBuffer.
#include "graphics/graphics_state.h"

#include "graphics/canvas.h"
#include "graphics/graphics_device.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"

namespace kx {

// Holds the one state object that the graphics commands share, resolves buffer handles against its
// open device, and switches drawing to another canvas. The state is built on the first call and
// lasts until the program ends.
GraphicsState& graphicsState() {
  static GraphicsState state;
  return state;
}

GraphicsDevice& graphicsDevice() {
  return *graphicsState().device;
}

Canvas& namedBuffer(int32_t handle) {
  GraphicsDevice* device = graphicsState().device;
  Canvas* c = device ? device->findCanvas(handle) : nullptr;
  if (!c) runtimeError("Buffer does not exist");
  return *c;
}

Canvas* checkedBuffer(int32_t handle) {
  if (handle == 0) return graphicsState().currentBuffer;
  return &namedBuffer(handle);
}

void setBuffer(Canvas* buffer) {
  GraphicsState& st = graphicsState();
  st.currentBuffer = buffer;
  st.consoleX = 0;
  st.consoleY = 0;
  // Origin and viewport belong to the canvas, so without these resets a buffer made current again
  // would bring back its earlier ones.
  buffer->setOrigin(0, 0);
  buffer->resetViewport();
  buffer->setColour(st.colour);
  buffer->setClsColour(st.clsColour);
  buffer->setFont(st.font);
}

}  // namespace kx
