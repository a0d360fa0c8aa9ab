// Fonts, text and the console on SDL's dummy video driver: the default font, LoadFont and its
// atlas, widths against the font's own metrics, Text with centring, colours and clipping, the
// default character, FreeFont, added font files, bad input, and Write, Print, Locate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_library.h"
#include "graphics/graphics_state.h"
#include "host/host_system.h"
#include "language/core_library.h"
#include "language/strings.h"
#include "platform/fonts/font_raster.h"
#include "runtime/ptr32.h"
#include "runtime/run_state.h"
#include "support/library_calls.h"
#include "support/run_module.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// The library's commands by registered text.
template <class R, class... A>
R call(const char* text, A... args) {
  return kxtest::call<R>(graphicsLibrary(), text, args...);
}

// The pixel advance of a design advance at a size: advance x ppem / 2048, rounded.
int scaledAdvance(int designAdvance, int ppem) {
  return (2 * designAdvance * ppem + 2048) / (2 * 2048);
}

class Text : public testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
    run_state::set(true, host_);
    ASSERT_TRUE(coreLibrary().create(cause));
    ASSERT_TRUE(graphicsLibrary().create(cause)) << cause;
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      graphicsLibrary().destroy();
      coreLibrary().destroy();
    }
    run_state::clear();
    if (host_) HostSystem::destroy(host_);
  }

  GraphicsDevice& device() { return *graphicsState().device; }
  Canvas& front() { return *device().frontCanvas(); }
  void graphics(int w, int h, int depth, int mode) {
    call<void>("Graphics%width%height%depth=0%mode=0", w, h, depth, mode);
  }
  int32_t loadFont(const std::string& name, int height, int bold = 0, int italic = 0,
                   int underline = 0) {
    return call<int32_t>("%LoadFont$fontname%height=12%bold=0%italic=0%underline=0",
                         makeString(name), height, bold, italic, underline);
  }
  void setFont(int32_t font) { call<void>("SetFont%font", font); }
  void freeFont(int32_t font) { call<void>("FreeFont%font", font); }
  int32_t stringWidth(const std::string& s) {
    return call<int32_t>("%StringWidth$string", makeString(s));
  }
  int32_t fontHeight() { return call<int32_t>("%FontHeight"); }
  void text(int x, int y, const std::string& s, int cx = 0, int cy = 0) {
    call<void>("Text%x%y$text%centre_x=0%centre_y=0", x, y, makeString(s), cx, cy);
  }
  void color(int r, int g, int b) { call<void>("Color%red%green%blue", r, g, b); }
  void clsColor(int r, int g, int b) { call<void>("ClsColor%red%green%blue", r, g, b); }
  void cls() { call<void>("Cls"); }
  void print(const std::string& s) { call<void>("Print$string=\"\"", makeString(s)); }
  void write(const std::string& s) { call<void>("Write$string", makeString(s)); }
  Font* font(int32_t handle) { return fromHandle<Font>(handle); }

  // A pixel as stored, without origin or viewport.
  static uint32_t pixel(Canvas& c, int x, int y) {
    return c.format().toARGB(c.surface().get(x, y)) & 0xFFFFFF;
  }
  // Columns and rows of the canvas holding a pixel other than `background`.
  struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
  };
  Ink inkOf(Canvas& c, uint32_t background) {
    Ink ink;
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x)
        if (pixel(c, x, y) != background) {
          ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
          ++ink.count;
        }
    return ink;
  }
  std::vector<uint32_t> rows(Canvas& c, int top, int count) {
    std::vector<uint32_t> px;
    for (int y = top; y < top + count; ++y)
      for (int x = 0; x < c.width(); ++x) px.push_back(pixel(c, x, y));
    return px;
  }

  kxtest::RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
  bool started_ = false;
};

TEST_F(Text, TheDefaultFontIsTwelvePixelCourierAlsoAfterGraphics) {
  auto checkDefault = [&] {
    GraphicsState& st = graphicsState();
    ASSERT_NE(st.font, nullptr);
    EXPECT_EQ(st.font, device().defaultFont());
    EXPECT_EQ(st.currentBuffer->font(), st.font);
    EXPECT_EQ(device().frontCanvas()->font(), st.font);
    EXPECT_EQ(device().backCanvas()->font(), st.font);
    EXPECT_EQ(fontHeight(), 12);
    EXPECT_EQ(call<int32_t>("%StringHeight$string", makeString("anything")), 12);
    // Courier's metric twin: every character 1229/2048 of the em (11 pixels) wide.
    EXPECT_EQ(stringWidth("Wi."), 3 * scaledAdvance(1229, 11));
    EXPECT_EQ(st.font->firstCode(), 30);
    EXPECT_EQ(st.font->endCode(), 256);
    EXPECT_EQ(st.font->defaultCode(), 31);
  };
  checkDefault();
  const int32_t arial = loadFont("arial", 24);
  ASSERT_NE(arial, 0);
  setFont(arial);
  EXPECT_EQ(fontHeight(), 23);
  graphics(640, 480, 0, 2);
  EXPECT_EQ(device().fontCount(), 1u);  // fonts die with their device
  checkDefault();
  setFont(loadFont("arial", 24));
  call<void>("EndGraphics");
  checkDefault();
}

TEST_F(Text, TheDefaultFontIsDrawnAtItsFirstUse) {
  // A new display has no canvas beyond its front and back buffers until text is measured or
  // drawn: then the default font's atlas and scratch line are made, once.
  for (auto use : std::initializer_list<std::function<void()>>{
           [&] { fontHeight(); }, [&] { stringWidth("x"); }, [&] { text(0, 0, "x"); }}) {
    graphics(320, 200, 0, 2);
    EXPECT_EQ(device().canvasCount(), 0u);
    use();
    EXPECT_EQ(device().canvasCount(), 2u);
    use();
    EXPECT_EQ(device().canvasCount(), 2u);
  }
  EXPECT_EQ(fontHeight(), 12);
}

TEST_F(Text, FontWidthIsAlwaysEight) {
  EXPECT_EQ(call<int32_t>("%FontWidth"), 8);
  setFont(loadFont("arial", 24));
  EXPECT_EQ(call<int32_t>("%FontWidth"), 8);
}

// Liberation Sans Bold has Arial Bold's advances: "W" 1933, "i" 569, "n" 1251, "d" 1251 of
// 2048 units; at height 24 the em is 21 pixels.
TEST_F(Text, StringWidthSumsTheAdvancesOfTheFontsMetrics) {
  const int32_t f = loadFont("arial", 24, 1);
  ASSERT_NE(f, 0);
  setFont(f);
  const int ppem = 21;
  EXPECT_EQ(stringWidth("W"), scaledAdvance(1933, ppem));
  EXPECT_EQ(stringWidth("i"), scaledAdvance(569, ppem));
  const std::string word = "Wind, gravity & \xE9t\xE9 \x80 99";
  int sum = 0;
  for (char c : word) sum += stringWidth(std::string(1, c));
  EXPECT_EQ(stringWidth(word), sum);
  EXPECT_EQ(stringWidth("Wind"),
            scaledAdvance(1933, ppem) + scaledAdvance(569, ppem) + 2 * scaledAdvance(1251, ppem));
  EXPECT_EQ(stringWidth(""), 0);
}

TEST_F(Text, CentredTextStartsHalfItsWidthToTheLeft) {
  graphics(640, 480, 0, 2);
  // Five "i" of 5 pixels in 24-pixel Arial make a 25-pixel line; underlined, every column of
  // every cell carries ink, so the line's first and last columns show.
  const int32_t f = loadFont("arial", 24, 0, 0, 1);
  setFont(f);
  ASSERT_EQ(stringWidth("iiiii"), 25);
  text(320, 100, "iiiii", 1, 0);
  Ink ink = inkOf(front(), 0);
  EXPECT_EQ(ink.left, 308);
  EXPECT_EQ(ink.right, 308 + 24);
  EXPECT_GE(ink.top, 100);
  EXPECT_LT(ink.bottom, 100 + fontHeight());

  // centre_y moves up by half the font height (23 / -2 = -11).
  cls();
  text(320, 100, "iiiii", 1, 1);
  Ink both = inkOf(front(), 0);
  EXPECT_EQ(both.left, 308);
  EXPECT_EQ(both.top, ink.top - 11);
}

TEST_F(Text, BlackTextIsDrawnAsDarkBlue) {
  struct Case {
    int depth, mode;
    int r, g, b;
  } cases[] = {{32, 2, 0, 0, 0}, {16, 1, 0, 0, 0}, {16, 1, 4, 2, 7}, {24, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    graphics(320, 200, c.depth, c.mode);
    clsColor(200, 200, 200);
    cls();
    const uint32_t background = front().clsColour() & 0xFFFFFF;
    setFont(loadFont("arial", 24, 1));
    color(c.r, c.g, c.b);
    text(10, 10, "WM");
    std::map<uint32_t, int> colours;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) ++colours[pixel(front(), x, y)];
    EXPECT_EQ(colours.size(), 2u) << c.depth;
    EXPECT_GT(colours[0x000040], 50) << c.depth;
    EXPECT_GT(colours[background], 0) << c.depth;
  }
}

TEST_F(Text, ColouredTextHasOnlyTheTextColourAndClipsToTheViewport) {
  graphics(320, 200, 0, 2);
  setFont(loadFont("arial", 24));
  color(255, 128, 0);
  call<void>("Viewport%x%y%width%height", 20, 20, 40, 100);
  call<void>("Origin%x%y", 5, 0);
  text(0, 20, "WWWWWWWWWWWWWWWW");
  Ink ink = inkOf(front(), 0);
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 59);
  EXPECT_GE(ink.top, 20);
  std::map<uint32_t, int> colours;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ++colours[pixel(front(), x, y)];
  // Crisp glyphs: the text colour and the untouched black, no shade between.
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_GT(colours[0xFF8000], 0);
}

TEST_F(Text, ALongLineDrawsOnlyWhatTheViewportShows) {
  graphics(320, 200, 0, 2);
  setFont(loadFont("arial", 12));
  const std::string line(200000, 'W');
  ASSERT_GT(stringWidth(line), 1000000);
  text(-500000, 0, line);
  Ink ink = inkOf(front(), 0);
  EXPECT_EQ(ink.left, 0);
  EXPECT_GE(ink.right, 310);
  // The scratch line stays about as wide as the viewport.
  Font* f = graphicsState().font;
  EXPECT_LE(f->scratch()->width(), 320 + 2 * f->charWidth('W'));
  // Empty text draws nothing.
  cls();
  text(10, 10, "");
  EXPECT_EQ(inkOf(front(), 0).count, 0);
}

TEST_F(Text, BytesOutsideTheRangeMeasureAndDrawAsTheDefaultCharacter) {
  graphics(320, 200, 0, 2);
  const int32_t f = loadFont("arial", 24);
  setFont(f);
  Font* font = this->font(f);
  ASSERT_EQ(font->firstCode(), 30);
  const std::string defaultChar(1, static_cast<char>(font->defaultCode()));
  for (char outside : {'\x01', '\x05', '\x1D', '\0'}) {
    EXPECT_EQ(stringWidth(std::string(1, outside)), stringWidth(defaultChar));
    cls();
    text(0, 0, std::string(3, outside));
    text(0, 50, std::string(3, defaultChar[0]));
    EXPECT_EQ(rows(front(), 0, 30), rows(front(), 50, 30));
  }
  // A byte inside the range is its own character.
  EXPECT_NE(stringWidth("W"), stringWidth(defaultChar));
}

TEST_F(Text, HighBytesAreTheirWindows1252Characters) {
  graphics(320, 200, 0, 2);
  setFont(loadFont("arial", 24));
  // Liberation Sans: euro 1139, em dash 2048, e acute 1139, bullet 717 units.
  EXPECT_EQ(stringWidth("\x80"), scaledAdvance(1139, 21));
  EXPECT_EQ(stringWidth("\x97"), scaledAdvance(2048, 21));
  EXPECT_EQ(stringWidth("\xE9"), scaledAdvance(1139, 21));
  EXPECT_EQ(stringWidth("\x95"), scaledAdvance(717, 21));
  text(0, 0, "\x80");
  EXPECT_GT(inkOf(front(), 0).count, 20);
}

TEST_F(Text, FreeFontOfTheCurrentFontFallsBackToTheDefault) {
  ASSERT_EQ(fontHeight(), 12);  // the default font's atlas is made before the count
  const int32_t a = loadFont("arial", 24);
  const int32_t b = loadFont("arial", 30);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  const size_t canvases = device().canvasCount();
  setFont(a);
  freeFont(a);
  EXPECT_EQ(graphicsState().font, device().defaultFont());
  EXPECT_EQ(graphicsState().currentBuffer->font(), device().defaultFont());
  EXPECT_EQ(fontHeight(), 12);
  EXPECT_FALSE(device().isFont(font(a)));
  EXPECT_EQ(device().canvasCount(), canvases - 2);  // its atlas and scratch line went
  // Freeing a font that is not current leaves the current one.
  setFont(b);
  const int32_t c = loadFont("courier", 20);
  freeFont(c);
  EXPECT_EQ(graphicsState().font, font(b));
  // A canvas that kept a freed font falls back to the default font.
  const int32_t back = call<int32_t>("%BackBuffer");
  call<void>("SetBuffer%buffer", back);
  call<void>("SetBuffer%buffer", call<int32_t>("%FrontBuffer"));
  EXPECT_EQ(fromHandle<Canvas>(back)->font(), font(b));
  freeFont(b);
  EXPECT_EQ(fromHandle<Canvas>(back)->font(), device().defaultFont());
}

TEST_F(Text, TheAtlasWrapsAtTheFrontCanvasWidth) {
  for (int width : {640, 200, 20}) {
    graphics(width, 150, 0, 2);
    Font* f = font(loadFont("arial", 24));
    ASSERT_NE(f, nullptr);
    Canvas* atlas = f->atlas();
    int widest = 0;
    for (int code = f->firstCode(); code < f->endCode(); ++code)
      widest = std::max(widest, f->cell(code).width);
    EXPECT_LE(atlas->width(), std::max(width, widest));
    EXPECT_EQ(atlas->height() % f->height(), 0);
    // Every cell lies in the atlas, one row after the other.
    int rowsSeen = 0, lastY = -1;
    for (int code = f->firstCode(); code < f->endCode(); ++code) {
      const Font::Cell& c = f->cell(code);
      EXPECT_LE(c.x + c.width, atlas->width());
      EXPECT_LT(c.y, atlas->height());
      if (c.y != lastY) ++rowsSeen, lastY = c.y;
    }
    EXPECT_EQ(rowsSeen * f->height(), atlas->height());
    // White glyphs on black, white transparent.
    EXPECT_EQ(atlas->maskColour() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(f->scratch()->width(), width);
  }
}

// A font is measured at load and each glyph drawn into its cell when text first uses it: the
// atlas holds exactly the glyphs used so far, and text shows the rasteriser's own cells.
TEST_F(Text, GlyphsReachTheAtlasWhenTextFirstUsesThem) {
  graphics(320, 100, 0, 2);
  const int32_t handle = loadFont("arial", 24);
  ASSERT_NE(handle, 0);
  Font* f = font(handle);
  Canvas& atlas = *f->atlas();
  auto cellInk = [&](int code) {
    const Font::Cell& c = f->cell(code);
    int n = 0;
    for (int y = c.y; y < c.y + f->height(); ++y)
      for (int x = c.x; x < c.x + c.width; ++x) n += pixel(atlas, x, y) == 0xFFFFFF;
    return n;
  };
  EXPECT_EQ(inkOf(atlas, 0).count, 0);

  setFont(handle);
  color(255, 255, 255);
  text(10, 20, "Hi");
  EXPECT_GT(cellInk('H'), 0);
  EXPECT_GT(cellInk('i'), 0);
  EXPECT_EQ(cellInk('W'), 0);
  EXPECT_EQ(inkOf(atlas, 0).count, cellInk('H') + cellInk('i'));

  // On the canvas: the rasteriser's cells side by side from (10, 20).
  platform::FontRequest req;
  req.face = "arial";
  req.height = 24;
  std::string error;
  auto raster = platform::RasterFont::open(req, error);
  ASSERT_TRUE(raster) << error;
  std::vector<uint32_t> expected(static_cast<size_t>(front().width()) * front().height(), 0);
  int x0 = 10;
  for (char32_t ch : {U'H', U'i'}) {
    const auto cell = raster->drawChar(ch);
    for (int y = 0; y < f->height(); ++y)
      for (int x = 0; x < cell.width; ++x)
        if (cell.bits[static_cast<size_t>(y) * cell.width + x])
          expected[static_cast<size_t>(20 + y) * front().width() + x0 + x] = 0xFFFFFF;
    x0 += cell.width;
  }
  EXPECT_EQ(rows(front(), 0, front().height()), expected);

  // The same text again draws the same pixels; the atlas gains nothing.
  const int atlasInk = inkOf(atlas, 0).count;
  cls();
  text(10, 20, "Hi");
  EXPECT_EQ(rows(front(), 0, front().height()), expected);
  EXPECT_EQ(inkOf(atlas, 0).count, atlasInk);
}

TEST_F(Text, BadFontsGiveZeroAndBadHeightsASaneSize) {
  const fs::path dir = fs::temp_directory_path() / ("kx_text_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string notFont = (dir / "notes.ttf").string();
  std::ofstream(notFont) << "plain text, not a font";
  const size_t canvases = device().canvasCount();
  EXPECT_EQ(loadFont(notFont, 12), 0);
  EXPECT_EQ(loadFont((dir / "missing.ttf").string(), 12), 0);
  EXPECT_EQ(loadFont(dir.string() + "/.", 12), 0);
  EXPECT_EQ(device().canvasCount(), canvases);
  EXPECT_TRUE(device().addedFontFiles().empty());

  struct Case {
    int height, minCell, maxCell;
  } cases[] = {{0, 12, 12},         {-21, 23, 23},         {100000, 250, 256},
               {-100000, 250, 256}, {INT32_MIN, 250, 256}, {1, 1, 2}};
  for (const Case& c : cases) {
    const int32_t f = loadFont("arial", c.height);
    ASSERT_NE(f, 0) << c.height;
    EXPECT_GE(font(f)->height(), c.minCell) << c.height;
    EXPECT_LE(font(f)->height(), c.maxCell) << c.height;
    // The atlas stays within a few dozen megabytes even at the largest size.
    const int64_t pixels = int64_t{font(f)->atlas()->width()} * font(f)->atlas()->height();
    EXPECT_LT(pixels, int64_t{16} << 20) << c.height;
    freeFont(f);
  }
  fs::remove_all(dir);
}

// A copy of a TrueType font whose every advance width is 65535 design units: at a large size
// each cell is thousands of pixels wide.
std::string wideAdvanceFont(const fs::path& dir) {
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                   std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(in)), {});
  auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(font[at]) << 8 |
                               static_cast<uint8_t>(font[at + 1]));
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  size_t hhea = 0, hmtx = 0;
  for (size_t i = 0, n = u16(4); i < n; ++i) {
    const size_t record = 12 + 16 * i;
    const std::string tag = font.substr(record, 4);
    if (tag == "hhea") hhea = u32(record + 8);
    if (tag == "hmtx") hmtx = u32(record + 8);
  }
  EXPECT_NE(hhea, 0u);
  EXPECT_NE(hmtx, 0u);
  for (size_t i = 0, metrics = u16(hhea + 34); i < metrics; ++i)
    font[hmtx + 4 * i] = font[hmtx + 4 * i + 1] = '\xFF';
  const std::string path = (dir / "wide.ttf").string();
  std::ofstream(path, std::ios::binary) << font;
  return path;
}

// A bitmap font (BDF) of one 8-pixel strike, characters 32 to 126.
std::string bitmapFont(const fs::path& dir) {
  std::string bdf =
      "STARTFONT 2.1\nFONT -kx-kxtiny-Medium-R-Normal--8-80-75-75-C-60-ISO10646-1\n"
      "SIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -2\nSTARTPROPERTIES 4\nFAMILY_NAME \"kxtiny\"\n"
      "FONT_ASCENT 6\nFONT_DESCENT 2\nDEFAULT_CHAR 32\nENDPROPERTIES\nCHARS 95\n";
  for (int code = 32; code < 127; ++code) {
    bdf += "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
           "\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -2\nBITMAP\n";
    for (int row = 0; row < 8; ++row) bdf += code == 32 ? "00\n" : "FC\n";
    bdf += "ENDCHAR\n";
  }
  bdf += "ENDFONT\n";
  const std::string path = (dir / "kxtiny.bdf").string();
  std::ofstream(path) << bdf;
  return path;
}

// A font whose atlas would be too large is refused like an image file of too many pixels; a
// bitmap font takes every height, the most negative too. Failed loads say why in the log.
TEST_F(Text, FontsAreBoundedAndFailedLoadsSayWhy) {
  const fs::path dir = fs::temp_directory_path() / ("kx_text_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string wide = wideAdvanceFont(dir);
  ASSERT_NE(loadFont(wide, 12), 0);  // small sizes stay within the bound
  const size_t withSmall = device().canvasCount();
  EXPECT_EQ(loadFont(wide, 256), 0);
  EXPECT_EQ(device().canvasCount(), withSmall);

  const std::string tiny = bitmapFont(dir);
  for (int height : {8, 0, -8, 1000, INT32_MIN, INT32_MAX}) {
    const int32_t f = loadFont(tiny, height);
    ASSERT_NE(f, 0) << height;
    EXPECT_EQ(font(f)->height(), 8) << height;
    EXPECT_EQ(font(f)->cell('A').width, 6) << height;
    freeFont(f);
  }

  const std::string missing = (dir / "missing.ttf").string();
  const std::string notFont = (dir / "notes.ttf").string();
  std::ofstream(notFont) << "plain text, not a font";
  EXPECT_EQ(loadFont(missing, 12), 0);
  EXPECT_EQ(loadFont(notFont, 12), 0);
  EXPECT_EQ(loadFont(dir.string() + "/.", 12), 0);
  std::vector<std::string> logged;
  for (const std::string& e : debugger_.events())
    if (e.rfind("onLog: LoadFont", 0) == 0) logged.push_back(e);
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0].rfind("onLog: LoadFont(\"" + wide + "\"): glyph atlas too large (", 0), 0u)
      << logged[0];
  EXPECT_EQ(logged[1], "onLog: LoadFont(\"" + missing + "\"): no such file");
  EXPECT_EQ(logged[2], "onLog: LoadFont(\"" + notFont + "\"): not a font file");
  EXPECT_EQ(logged[3], "onLog: LoadFont(\"" + dir.string() + "/.\"): a folder, not a file");
  fs::remove_all(dir);
}

TEST_F(Text, FontFilesAddedByNameGoWithTheDevice) {
  const fs::path dir = fs::temp_directory_path() / ("kx_text_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "serif.copy.ttf").string();
  fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", file,
                fs::copy_options::overwrite_existing);
  const int32_t f = loadFont(file, 20);
  ASSERT_NE(f, 0);
  EXPECT_TRUE(platform::isFontFileAdded(file));
  EXPECT_EQ(device().addedFontFiles().count(file), 1u);
  // Loading it again adds nothing more; the family is found in the added file.
  ASSERT_NE(loadFont(file, 30, 1), 0);
  EXPECT_EQ(device().addedFontFiles().size(), 1u);
  setFont(f);
  // Liberation Serif (win ascent 1825, descent 443): ppem 18, cell 16 + 4.
  EXPECT_EQ(fontHeight(), 20);
  // The device goes with Graphics, and the file with it.
  graphics(320, 200, 0, 2);
  EXPECT_FALSE(platform::isFontFileAdded(file));
  EXPECT_TRUE(device().addedFontFiles().empty());
  // Also at the library's stop.
  ASSERT_NE(loadFont(file, 20), 0);
  EXPECT_TRUE(platform::isFontFileAdded(file));
  graphicsLibrary().destroy();
  started_ = false;
  coreLibrary().destroy();
  EXPECT_FALSE(platform::isFontFileAdded(file));
  fs::remove_all(dir);
}

TEST_F(Text, LocateClampsToTheFrontBuffer) {
  graphics(640, 480, 0, 2);
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {{-5, 10000, 0, 480},
               {640, 480, 640, 480},
               {641, -1, 640, 0},
               {7, 9, 7, 9},
               {INT32_MIN, INT32_MAX, 0, 480}};
  for (const Case& c : cases) {
    call<void>("Locate%x%y", c.x, c.y);
    EXPECT_EQ(graphicsState().consoleX, c.wantX);
    EXPECT_EQ(graphicsState().consoleY, c.wantY);
  }
}

TEST_F(Text, TheFirstConsoleCommandOpensTheProgramsWindow) {
  ASSERT_FALSE(graphicsState().programGraphics);
  const int32_t image = call<int32_t>("%CreateImage%width%height%frames=1", 10, 10, 1);
  ASSERT_NE(image, 0);
  print("hello");
  EXPECT_TRUE(graphicsState().programGraphics);
  EXPECT_EQ(front().width(), 400);
  EXPECT_EQ(front().height(), 300);
  EXPECT_EQ(host_->displayState(), DisplayState::Window);
  EXPECT_EQ(graphicsState().consoleY, 12);
  EXPECT_GT(inkOf(front(), 0).count, 0);
}

TEST_F(Text, PrintAndWriteMoveTheCursorAndDrawOnTheFrontBuffer) {
  graphics(400, 300, 0, 2);
  call<void>("SetBuffer%buffer", call<int32_t>("%BackBuffer"));
  color(0, 255, 0);
  write("ab");
  EXPECT_EQ(graphicsState().consoleX, 2 * 7);
  EXPECT_EQ(graphicsState().consoleY, 0);
  write("c");
  print("d");
  EXPECT_EQ(graphicsState().consoleX, 0);
  EXPECT_EQ(graphicsState().consoleY, 12);
  Ink ink = inkOf(front(), 0);
  EXPECT_GE(ink.left, 0);
  EXPECT_LT(ink.right, 4 * 7);
  EXPECT_LT(ink.bottom, 12);
  std::map<uint32_t, int> colours;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 400; ++x) ++colours[pixel(front(), x, y)];
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_GT(colours[0x00FF00], 10);
  // The front buffer's own drawing state is left as it was.
  EXPECT_EQ(front().originX(), 0);
}

TEST_F(Text, TheTwentySixthPrintScrollsByOneLine) {
  graphics(400, 300, 0, 2);
  clsColor(0, 0, 90);
  cls();
  for (int i = 1; i <= 25; ++i) print("line " + std::to_string(i));
  EXPECT_EQ(graphicsState().consoleY, 300);
  const std::vector<uint32_t> before = rows(front(), 12, 288);
  print("line 26");
  EXPECT_EQ(graphicsState().consoleY, 300);
  // Everything moved up 12 rows; line 26 sits in the freed rows at the bottom.
  EXPECT_EQ(rows(front(), 0, 276),
            std::vector<uint32_t>(before.begin(), before.begin() + 276 * 400));
  EXPECT_EQ(rows(front(), 276, 12),
            std::vector<uint32_t>(before.begin() + 276 * 400, before.begin() + 288 * 400));
  const std::vector<uint32_t> last = rows(front(), 288, 12);
  int ink = 0, blue = 0;
  for (uint32_t p : last) (p == 0x00005A ? blue : ink)++;
  EXPECT_GT(ink, 20);
  EXPECT_GT(blue, 0);
  EXPECT_EQ(ink + blue, 400 * 12);
}

}  // namespace
}  // namespace kx
