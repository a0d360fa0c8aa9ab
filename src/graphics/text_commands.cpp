// The font and text commands: loading, choosing and freeing fonts, drawing text on the current
// buffer with optional centring, and the measures of the current font.
#include <algorithm>

#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_state.h"
#include "graphics/text_commands.h"
#include "host/load_failure.h"
#include "language/strings.h"
#include "runtime/errors.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"

namespace kx {
namespace {

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A font handle of the device, or null for any other (0, freed, forged). SetFont and FreeFont
// never touch a font outside the device's set; in debug mode SetFont says so, as the other
// handle checks do.
Font* liveFont(int32_t handle) {
  Font* font = fromHandle<Font>(handle);
  GraphicsDevice* device = graphicsState().device;
  return device && device->isFont(font) ? font : nullptr;
}

int32_t cmdLoadFont(Str name, int32_t height, int32_t bold, int32_t italic, int32_t underline) {
  const std::string text = takeString(name);
  GraphicsDevice* device = graphicsState().device;
  if (!device) return 0;
  std::string why;
  Font* font = device->loadFont(text, height, bold != 0, italic != 0, underline != 0, &why);
  if (!font) reportLoadFailure("LoadFont", text, why);
  return handleOf(font);
}

void cmdSetFont(int32_t handle) {
  Font* font = liveFont(handle);
  if (!font) {
    if (debugMode()) runtimeError("Font does not exist");
    return;  // without the check a font outside the set is left alone
  }
  GraphicsState& st = graphicsState();
  st.font = font;
  if (st.currentBuffer) st.currentBuffer->setFont(font);
}

// A font not in the device's set is left alone, in debug mode too.
void cmdFreeFont(int32_t handle) {
  Font* font = liveFont(handle);
  if (!font) return;
  GraphicsState& st = graphicsState();
  if (font == st.font) {
    st.font = st.device->defaultFont();
    if (st.currentBuffer) st.currentBuffer->setFont(st.font);
  }
  st.device->freeFont(font);
}

void cmdText(int32_t x, int32_t y, Str text, int32_t centreX, int32_t centreY) {
  const std::string s = takeString(text);
  GraphicsState& st = graphicsState();
  if (!st.font || !st.currentBuffer) return;
  int64_t px = x, py = y;
  if (centreX) px += st.font->stringWidth(s) / -2;
  if (centreY) py += st.font->height() / -2;
  Canvas& target = *st.currentBuffer;
  if (Font* font = target.font()) font->drawText(target, saturate(px), saturate(py), s);
}

int32_t cmdFontWidth() {
  return 8;
}

int32_t cmdFontHeight() {
  const Font* font = graphicsState().font;
  return font ? font->height() : 0;
}

int32_t cmdStringWidth(Str text) {
  const std::string s = takeString(text);
  const Font* font = graphicsState().font;
  return font ? saturate(font->stringWidth(s)) : 0;
}

int32_t cmdStringHeight(Str text) {
  releaseString(text.get());
  return cmdFontHeight();
}

}  // namespace

void linkFontCommand(const Register& reg) {
  reg("SetFont%font", KX_HANDLER(cmdSetFont));
}

void linkTextCommands(const Register& reg) {
  reg("Text%x%y$text%centre_x=0%centre_y=0", KX_HANDLER(cmdText));
  reg("%LoadFont$fontname%height=12%bold=0%italic=0%underline=0", KX_HANDLER(cmdLoadFont));
  reg("FreeFont%font", KX_HANDLER(cmdFreeFont));
  reg("%FontWidth", KX_HANDLER(cmdFontWidth));
  reg("%FontHeight", KX_HANDLER(cmdFontHeight));
  reg("%StringWidth$string", KX_HANDLER(cmdStringWidth));
  reg("%StringHeight$string", KX_HANDLER(cmdStringHeight));
}

}  // namespace kx
