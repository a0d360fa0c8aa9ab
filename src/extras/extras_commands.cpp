// Rand from the generator Rnd uses, the pointer's visibility and the wheel from the input
// driver, the program's command line, and CopyRect between the canvases of the graphics library.
#include "extras/extras_commands.h"

#include "extras/rect_copy.h"
#include "graphics/graphics_state.h"
#include "input/input_driver.h"
#include "input/input_library.h"
#include "language/strings.h"
#include "runtime/handler.h"
#include "runtime/program_arguments.h"
#include "text_math/random.h"

namespace kx {
namespace {

int32_t cmdRand(int32_t from, int32_t to) {
  return programRandom().nextInt(from, to);
}

void cmdHidePointer() {
  inputDriver().set_pointer_hidden(true);
}
void cmdShowPointer() {
  inputDriver().set_pointer_hidden(false);
}

int32_t cmdMouseZ() {
  return inputDriver().mouse()->wheel();
}
int32_t cmdMouseZSpeed() {
  return inputDriver().mouse()->wheelSpeed();
}

Str cmdCommandLine() {
  return makeString(programCommandLine());
}

void cmdCopyRect(int32_t srcX, int32_t srcY, int32_t width, int32_t height, int32_t destX,
                 int32_t destY, int32_t srcBuffer, int32_t destBuffer) {
  Canvas* src = checkedBuffer(srcBuffer);
  Canvas* dest = checkedBuffer(destBuffer);
  if (src && dest) copyRect(*src, srcX, srcY, width, height, *dest, destX, destY);
}

}  // namespace

void linkExtrasCommands(const Register& reg) {
  reg("%Rand%from%to=1", KX_HANDLER(cmdRand));
  reg("HidePointer", KX_HANDLER(cmdHidePointer));
  reg("ShowPointer", KX_HANDLER(cmdShowPointer));
  reg("%MouseZ", KX_HANDLER(cmdMouseZ));
  reg("%MouseZSpeed", KX_HANDLER(cmdMouseZSpeed));
  reg("$CommandLine", KX_HANDLER(cmdCommandLine));
  reg("CopyRect%src_x%src_y%width%height%dest_x%dest_y%src_buffer=0%dest_buffer=0",
      KX_HANDLER(cmdCopyRect));
}

}  // namespace kx
