// GraphicsState: the state the graphics commands share (current buffer, colours, font, flags),
// and the buffer checks and SetBuffer that every buffer-taking command uses.
#pragma once

#include <cstdint>

namespace kx {

class Canvas;
class Font;
class GraphicsDevice;

struct GraphicsState {
  GraphicsDevice* device = nullptr;  // the open display (always one while the library runs)
  Canvas* currentBuffer = nullptr;   // the canvas drawing commands use
  uint32_t colour = 0xFFFFFFFF;      // packed ARGB
  uint32_t clsColour = 0;            // packed ARGB
  Font* font = nullptr;              // current font
  bool autoMidHandle = false;
  bool tformFilter = true;
  bool programGraphics = false;  // the program opened its own display
  int selectedDriver = 0;        // 0-based
  int flags = 0;     // graphics flags of the last Graphics (bit 0 windowed, bit 1 scaled)
  int consoleX = 0;  // console cursor
  int consoleY = 0;
  Canvas* consoleLine = nullptr;  // console line canvas, or null
};

GraphicsState& graphicsState();
// The open display's device (commands run only while one is open).
GraphicsDevice& graphicsDevice();

// The canvas a buffer handle names, checked in every run: a handle that is not a canvas of the
// open device (0 included) raises "Buffer does not exist".
Canvas& namedBuffer(int32_t handle);
// The canvas a buffer argument names: 0 gives the current buffer, anything else as namedBuffer.
Canvas* checkedBuffer(int32_t handle);

// SetBuffer: makes buffer current, resets the console cursor, the buffer's origin and viewport,
// and gives it the state's colour, cls colour and font. The buffer must be a canvas of the
// device (callers check it).
void setBuffer(Canvas* buffer);

}  // namespace kx
