// Fonts: rasterising a face into its glyph atlas (cells laid out in rows against the front
// canvas width), the device's set of fonts (the default one made on first use) and of added
// font files, widths, and text drawing through the scratch canvas.
#include "graphics/font.h"

#include <algorithm>

#include "graphics/canvas.h"
#include "graphics/graphics_device.h"
#include "platform/fonts/font_raster.h"
#include "platform/system/windows1252.h"
#include "runtime/low_arena.h"

namespace kx {

Font::Font(GraphicsDevice& device, Request request)
    : device_(device), request_(std::move(request)) {}

Font::~Font() = default;

int64_t Font::stringWidth(std::string_view text) const {
  int64_t w = 0;
  for (char c : text) w += charWidth(static_cast<uint8_t>(c));
  return w;
}

void Font::drawText(Canvas& target, int32_t x, int32_t y, std::string_view text) {
  const int64_t w = stringWidth(text);
  const int height = glyphs().height;
  const int64_t left = int64_t{x} + target.originX();
  const int64_t top = int64_t{y} + target.originY();
  const Rect& vp = target.viewport();
  // The line's box against the viewport: nothing to draw unless they meet.
  if (w <= 0 || left >= vp.right || left + w <= vp.left || top >= vp.bottom ||
      top + height <= vp.top || vp.right <= vp.left || vp.bottom <= vp.top)
    return;

  // Only the characters that reach into the viewport are coloured: the scratch line then never
  // needs to be much wider than the viewport, however long the text. The pixels that reach the
  // target are the same as for the whole line.
  const int64_t visibleLeft = std::max<int64_t>(vp.left - left, 0);
  const int64_t visibleRight = std::min<int64_t>(vp.right - left, w);
  size_t firstChar = 0;
  int64_t s = 0;
  while (firstChar < text.size()) {
    const int cw = charWidth(static_cast<uint8_t>(text[firstChar]));
    if (s + cw > visibleLeft) break;
    s += cw;
    ++firstChar;
  }
  const int64_t lineStart = s;
  size_t endChar = firstChar;
  while (endChar < text.size() && s < visibleRight)
    s += charWidth(static_cast<uint8_t>(text[endChar++]));
  const int64_t lineWidth = s - lineStart;
  if (lineWidth <= 0) return;

  if (!glyphs_.scratch || glyphs_.scratch->width() < lineWidth) {
    Canvas* wider = device_.createCanvas(static_cast<int>(lineWidth), height);
    if (!wider) return;
    device_.freeCanvas(glyphs_.scratch);
    glyphs_.scratch = wider;
  }
  Canvas& line = *glyphs_.scratch;
  line.setColour(target.colour());
  if ((line.colour() & 0xFFFFFF) == 0) line.setColour(0x000040);
  line.fill({0, 0, static_cast<int32_t>(lineWidth), height}, line.colour());
  int32_t sx = 0;
  for (size_t i = firstChar; i < endChar; ++i) {
    const int code = codeOf(static_cast<uint8_t>(text[i]));
    drawCell(code);
    const Cell& c = cell(code);
    line.blit(sx, 0, *glyphs_.atlas, c.x, c.y, c.width, height, false);
    sx += c.width;
  }
  target.blit(static_cast<int32_t>(x + lineStart), y, line, 0, 0, static_cast<int32_t>(lineWidth),
              height, false);
}

bool Font::rasterise(std::string* why) const {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  rasterised_ = true;
  platform::FontRequest req;
  req.height = request_.height;
  req.bold = request_.bold;
  req.italic = request_.italic;
  req.underline = request_.underline;
  const size_t dot = request_.name.find('.');
  req.face = request_.name.substr(0, dot);
  if (dot != std::string::npos) req.file = request_.name;
  std::string error;
  auto raster = platform::RasterFont::open(req, error);
  if (!raster) return fail(error);
  const platform::FontMetrics& m = raster->metrics();
  if (m.height <= 0 || m.lastChar < m.firstChar) return fail("the font has no characters");

  Glyphs g;
  g.height = m.height;
  g.first = m.firstChar;
  g.end = m.lastChar + 1;
  g.defaultCode = std::clamp(m.defaultChar, m.firstChar, m.lastChar);
  g.cells.assign(static_cast<size_t>(g.end - g.first), Cell{});
  g.drawn.assign(g.cells.size(), false);
  // Measure every cell and lay the cells out in rows no wider than the front canvas (a cell
  // wider than that has a row of its own); the glyphs are drawn as text first needs them.
  const int rowWidth = device_.frontWidth();
  int32_t x = 0, y = 0, atlasWidth = 0;
  for (int code = g.first; code < g.end; ++code) {
    const int32_t w =
        std::max(raster->charWidth(platform::windows1252ToUnicode(static_cast<uint8_t>(code))), 0);
    if (x != 0 && int64_t{x} + w > rowWidth) x = 0, y += g.height;
    g.cells[static_cast<size_t>(code - g.first)] = {x, y, w};
    x += w;
    atlasWidth = std::max(atlasWidth, x);
  }
  // The atlas is bounded as a decoded image is: advance widths far beyond any glyph's would
  // otherwise make a small file cost gigabytes.
  const int64_t atlasHeight = int64_t{y} + g.height;
  if (int64_t{atlasWidth} * atlasHeight > kMaxAtlasPixels)
    return fail("glyph atlas too large (" + std::to_string(atlasWidth) + " x " +
                std::to_string(atlasHeight) + " pixels)");
  g.atlas = device_.createCanvas(atlasWidth, static_cast<int>(atlasHeight));
  g.scratch = g.atlas ? device_.createCanvas(rowWidth, g.height) : nullptr;
  if (!g.scratch) {
    device_.freeCanvas(g.atlas);
    return fail("out of memory");
  }
  // White glyphs on the atlas's black.
  g.atlas->setMaskColour(0xFFFFFF);
  glyphs_ = std::move(g);
  raster_ = std::move(raster);
  cellsLeft_ = glyphs_.cells.size();
  return true;
}

void Font::drawCell(int code) const {
  const Glyphs& g = glyphs();
  if (!raster_ || code < g.first || code >= g.end) return;
  const size_t i = static_cast<size_t>(code - g.first);
  if (glyphs_.drawn[i]) return;
  glyphs_.drawn[i] = true;
  const Cell& c = g.cells[i];
  const platform::RasterFont::Cell drawn =
      raster_->drawChar(platform::windows1252ToUnicode(static_cast<uint8_t>(code)));
  platform::Surface& atlas = g.atlas->surface();
  const uint32_t white = g.atlas->format().toNative(0xFFFFFF);
  const int width = std::min(c.width, drawn.width);
  for (int gy = 0; gy < g.height; ++gy)
    for (int gx = 0; gx < width; ++gx)
      if (drawn.bits[static_cast<size_t>(gy) * drawn.width + gx])
        atlas.set(c.x + gx, c.y + gy, white);
  g.atlas->touched({c.x, c.y, c.x + c.width, c.y + g.height});
  // Every glyph drawn: the face is no longer needed.
  if (--cellsLeft_ == 0) raster_.reset();
}

Font* GraphicsDevice::makeDefaultFont() {
  Font* font = lowNew<Font>(*this, Font::Request{"courier", 12, false, false, false});
  fonts_.insert(font);
  return font;
}

Font* GraphicsDevice::loadFont(const std::string& name, int height, bool bold, bool italic,
                               bool underline, std::string* why) {
  // A name with a "." is a font file. It stays added until the device goes, even if no font
  // is made of it.
  if (name.find('.') != std::string::npos && !fontFiles_.count(name)) {
    if (!platform::addFontFile(name, why)) return nullptr;
    fontFiles_.insert(name);
  }
  Font* font = lowNew<Font>(*this, Font::Request{name, height, bold, italic, underline});
  if (!font->rasterise(why)) {
    lowDelete(font);
    return nullptr;
  }
  fonts_.insert(font);
  return font;
}

void GraphicsDevice::freeFont(Font* font) {
  // The default font stays for the device's life: every canvas falls back on it.
  if (!font || font == defaultFont_ || !fonts_.erase(font)) return;
  for (Canvas* c : {front_, back_})
    if (c && c->font() == font) c->setFont(defaultFont_);
  for (Canvas* c : canvases_.objects())
    if (c->font() == font) c->setFont(defaultFont_);
  destroyFont(font);
}

void GraphicsDevice::destroyFont(Font* font) {
  freeCanvas(font->glyphs_.scratch);
  freeCanvas(font->glyphs_.atlas);
  lowDelete(font);
}

bool GraphicsDevice::isFont(const Font* font) const {
  return font && fonts_.count(const_cast<Font*>(font)) != 0;
}

void GraphicsDevice::freeFonts() {
  for (Canvas* c : {front_, back_})
    if (c) c->setFont(nullptr);
  for (Canvas* c : canvases_.objects()) c->setFont(nullptr);
  for (Font* f : fonts_) destroyFont(f);
  fonts_.clear();
  defaultFont_ = nullptr;
}

void GraphicsDevice::removeFontFiles() {
  for (const std::string& file : fontFiles_) platform::removeFontFile(file);
  fontFiles_.clear();
}

}  // namespace kx
