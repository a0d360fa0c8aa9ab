// Descriptors and link names: the grammar's accepted and refused texts, link names, and the
// registry in its start order.
#include "runtime/descriptor.h"
#include "kestrix/kestrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/libraries.h"

namespace kx {
namespace {

// Checks the functions that read command texts, first on hand-picked inputs and then on the real
// command set. linkName turns a text into the symbol name a module links against, while
// parseDescriptor splits it into a result type, a name and parameters with optional defaults. The
// registry tests call installKestrix first and then walk the registered texts with a callback that
// collects them. One of them checks that the collected texts parse and stay distinct as link
// names, the other compares stretches of the walk with literal lists.
struct LinkCase {
  const char* text;
  const char* link;
};

// A text that starts with an underscore only gains another one and keeps its case. From the others
// the leading type mark and everything from the first parameter mark on are dropped, and the rest
// is lowercased behind "_f": "%KeyDown%key" gives "KeyDown", then "_fkeydown".
TEST(LinkName, FollowsTheNamingRule) {
  const LinkCase cases[] = {
      {"_kxStrLoad", "__kxStrLoad"},
      {"_kxDebugStmt", "__kxDebugStmt"},
      {"%KeyDown%key", "_fkeydown"},
      {"%LoadFont$fontname%height=12%bold=0%italic=0%underline=0", "_floadfont"},
      {"End", "_fend"},
      {"#JoyX%port=0", "_fjoyx"},
      {"%SendNetMsg%type$msg%from_player%to_player=0%reliable=1", "_fsendnetmsg"},
      {"RuntimeStats", "_fruntimestats"},
      {"$GfxDriverName%driver", "_fgfxdrivername"},
  };
  for (const auto& c : cases) EXPECT_EQ(linkName(c.text), c.link) << c.text;
}

// The mark before the name gives the result type, and no mark means None. After the name each mark
// opens a parameter, whose name runs to the next mark or to "=".
TEST(Descriptor, ParsesResultParametersAndDefaults) {
  auto d = parseDescriptor("Graphics%width%height%depth=0%mode=0");
  // An assertion, since the lines below dereference d and must not run on a refused text.
  ASSERT_TRUE(d);
  EXPECT_EQ(d->result, ValueType::None);
  EXPECT_EQ(d->name, "Graphics");
  ASSERT_EQ(d->params.size(), 4u);
  EXPECT_EQ(d->params[0].name, "width");
  // "height" has no "=", so its default is absent, which differs from a default that is present
  // but empty.
  EXPECT_FALSE(d->params[1].defaultValue);
  EXPECT_EQ(d->params[2].defaultValue, "0");

  d = parseDescriptor("#Rnd#from#to=0");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->result, ValueType::Float);
  EXPECT_EQ(d->params[1].type, ValueType::Float);
  EXPECT_EQ(d->params[1].defaultValue, "0");

  d = parseDescriptor("$Input$prompt=\"\"");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->result, ValueType::String);
  // The two quotes in the text stand for an empty string: the default is present, and the quotes
  // are not part of it.
  EXPECT_EQ(d->params[0].defaultValue, "");

  d = parseDescriptor("%SendNetMsg%type$msg%from_player%to_player=0%reliable=1");
  ASSERT_TRUE(d);
  // An underscore inside a parameter name belongs to the name; only marks separate parameters, so
  // type and msg take indexes 0 and 1.
  EXPECT_EQ(d->params[2].name, "from_player");
  EXPECT_EQ(d->params[4].defaultValue, "1");

  d = parseDescriptor("%JoyType%port=-1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->params[0].defaultValue, "-1");
}

TEST(Descriptor, RejectsTextsOutsideTheGrammar) {
  // In turn: no text, a leading underscore, a mark without a name, a parameter without a name, "="
  // without a value, a number for a string, a word for an integer, quotes for an integer, a space,
  // and a trailing mark.
  for (const char* bad : {"", "_kxStrLoad", "%", "Foo%", "Foo%x=", "Foo$s=1", "Foo%x=abc",
                          "Foo%x=\"\"", "Foo x", "%Foo%x%"}) {
    EXPECT_FALSE(parseDescriptor(bad)) << bad;
  }
}

TEST(Registry, EveryTextParsesAndGivesADistinctLinkName) {
  std::set<std::string> links;
  std::set<std::string> texts;
  installKestrix();
  registerAllSymbols([&](const char* text, void* handler) {
    EXPECT_NE(handler, nullptr) << text;
    texts.insert(text);
    // Texts with a leading underscore are no descriptors and parseDescriptor refuses them, so only
    // their handler and link name are checked.
    if (text[0] != '_' || std::string(text) == "RuntimeStats") {
      EXPECT_TRUE(parseDescriptor(text)) << text;
    }
    links.insert(linkName(text));
  });
  // Two texts sharing a link name would leave links smaller than texts. "%Foo" and "Foo%x" would
  // clash, for instance, as both give "_ffoo". A text registered twice counts once in both sets.
  EXPECT_EQ(links.size(), texts.size());
}

// The graphics library registers its texts as one run in their order, and the system texts end
// the walk in theirs.
TEST(Registry, GraphicsAndSystemTextsInTheirOrder) {
  std::vector<std::string> texts;
  installKestrix();
  registerAllSymbols([&](const char* text, void*) { texts.emplace_back(text); });
  // Whole texts are compared, so a changed parameter name or default must be changed here too.
  const std::vector<std::string> graphics = {
      "%CountGfxDrivers",
      "$GfxDriverName%driver",
      "SetGfxDriver%driver",
      "%CountGfxModes",
      "%GfxModeWidth%mode",
      "%GfxModeHeight%mode",
      "%GfxModeDepth%mode",
      "%FindGfxMode%width%height%depth",
      "%GfxModeExists%width%height%depth",
      "%AvailVidMem",
      "%TotalVidMem",
      "Graphics%width%height%depth=0%mode=0",
      "EndGraphics",
      "%FrontBuffer",
      "%BackBuffer",
      "%ScanLine",
      "VWait%frames=1",
      "Flip%vwait=1",
      "%GraphicsWidth",
      "%GraphicsHeight",
      "%GraphicsDepth",
      "SetBuffer%buffer",
      "%GraphicsBuffer",
      "%LoadBuffer%buffer$bmpfile",
      "%SaveBuffer%buffer$bmpfile",
      "LockBuffer%buffer=0",
      "UnlockBuffer%buffer=0",
      "%ReadPixel%x%y%buffer=0",
      "WritePixel%x%y%argb%buffer=0",
      "%ReadPixelFast%x%y%buffer=0",
      "WritePixelFast%x%y%argb%buffer=0",
      "Origin%x%y",
      "Viewport%x%y%width%height",
      "Color%red%green%blue",
      "GetColor%x%y",
      "%ColorRed",
      "%ColorGreen",
      "%ColorBlue",
      "ClsColor%red%green%blue",
      "SetFont%font",
      "Cls",
      "Plot%x%y",
      "Rect%x%y%width%height%solid=1",
      "Oval%x%y%width%height%solid=1",
      "Line%x1%y1%x2%y2",
      "Text%x%y$text%centre_x=0%centre_y=0",
      "%LoadFont$fontname%height=12%bold=0%italic=0%underline=0",
      "FreeFont%font",
      "%FontWidth",
      "%FontHeight",
      "%StringWidth$string",
      "%StringHeight$string",
      "%LoadImage$bmpfile",
      "%CopyImage%image",
      "%CreateImage%width%height%frames=1",
      "%LoadAnimImage$bmpfile%cellwidth%cellheight%first%count",
      "FreeImage%image",
      "%SaveImage%image$bmpfile%frame=0",
      "GrabImage%image%x%y%frame=0",
      "%ImageBuffer%image%frame=0",
      "DrawImage%image%x%y%frame=0",
      "DrawBlock%image%x%y%frame=0",
      "TileImage%image%x=0%y=0%frame=0",
      "TileBlock%image%x=0%y=0%frame=0",
      "DrawImageRect%image%x%y%rect_x%rect_y%rect_width%rect_height%frame=0",
      "DrawBlockRect%image%x%y%rect_x%rect_y%rect_width%rect_height%frame=0",
      "MaskImage%image%red%green%blue",
      "HandleImage%image%x%y",
      "MidHandle%image",
      "AutoMidHandle%enable",
      "%ImageWidth%image",
      "%ImageHeight%image",
      "%ImageXHandle%image",
      "%ImageYHandle%image",
      "ScaleImage%image#xscale#yscale",
      "ResizeImage%image#width#height",
      "RotateImage%image#angle",
      "TFormImage%image#a#b#c#d",
      "TFormFilter%enable",
      "%ImagesOverlap%image1%x1%y1%image2%x2%y2",
      "%ImagesCollide%image1%x1%y1%frame1%image2%x2%y2%frame2",
      "%RectsOverlap%x1%y1%width1%height1%x2%y2%width2%height2",
      "%ImageRectOverlap%image%x%y%rect_x%rect_y%rect_width%rect_height",
      "%ImageRectCollide%image%x%y%frame%rect_x%rect_y%rect_width%rect_height",
      "Write$string",
      "Print$string=\"\"",
      "$Input$prompt=\"\"",
      "Locate%x%y"};
  const std::vector<std::string> system = {"End",
                                           "Stop",
                                           "AppTitle$title",
                                           "RuntimeError$message",
                                           "ExecFile$command",
                                           "Delay%millisecs",
                                           "%MilliSecs",
                                           "%CreateTimer%hertz",
                                           "%WaitTimer%timer",
                                           "FreeTimer%timer",
                                           "DebugLog$text",
                                           "_kxDebugStmt",
                                           "_kxDebugEnter",
                                           "_kxDebugLeave"};
  auto first = std::find(texts.begin(), texts.end(), graphics.front());
  // If the first graphics text is missing, find returns the end and the distance is 0, so the test
  // stops here before the range below could run past the end.
  ASSERT_GE(static_cast<size_t>(texts.end() - first), graphics.size());
  EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(graphics.size())), graphics);
  ASSERT_GE(texts.size(), system.size());
  // The tail is compared, so a text registered after "_kxDebugLeave" shifts the range and fails
  // the test.
  EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<long>(system.size()), texts.end()),
            system);
}

}  // namespace
}  // namespace kx
