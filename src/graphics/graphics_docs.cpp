// The descriptions of the graphics library's commands for the command reference and
// `kxc --help-command` (see runtime/command_docs.h): the display and drawing, images,
// collision, and text. A command registered in graphics_library.cpp's files is described here.
#include "runtime/command_docs.h"

namespace kx {

namespace {

// Supplies the help texts of the graphics commands as constant tables, one per topic, and hands
// them out as a list of titled sections. A row holds four texts in a fixed order: the command's
// name, its description, the error messages it raises, and a sample program whose lines are parted
// by \n. kSections joins the tables to their titles and introductions, and graphicsCommandDocs
// returns a view of that list; it is the one name here with external linkage. No text is derived
// from a handler, so a change to a command's errors, defaults or result must be carried into its
// row by hand.
const CommandDoc kDisplay[] = {
    {"Graphics",
     "Opens the display at width x height pixels and frees every image, font and buffer of the "
     "display before. depth is ignored beyond choosing a mode (0 takes the desktop's); mode 0 "
     "is a window under kxrun --debug and full screen otherwise, 1 full screen, 2 a window, 3 "
     "a window scaled with the desktop. Drawing then goes to the front buffer until "
     "`SetBuffer` chooses another.",
     "\"Illegal Graphics mode\" (mode outside 0..3, raised before anything changes); \"Unable "
     "to set graphics mode\"",
     "Graphics 640, 480, 0, 2\nSetBuffer BackBuffer()\nColor 255, 200, 0\nText 10, 10, \"Hello\"\n"
     "Flip"},
    {"EndGraphics",
     "Closes the display opened by `Graphics` and returns to the default one, freeing its images "
     "and fonts.",
     "\"Unable to set graphics mode\"", ""},
    {"GraphicsWidth", "The width of the open display in pixels.", "", ""},
    {"GraphicsHeight", "The height of the open display in pixels.", "", ""},
    {"GraphicsDepth", "The bits per pixel of the open display.", "", ""},
    {"CountGfxDrivers", "The number of graphics drivers (displays) there are to choose from.", "",
     ""},
    {"GfxDriverName", "The name of graphics driver number driver, counted from 1.",
     "\"Illegal graphics driver index\"", ""},
    {"SetGfxDriver",
     "Chooses graphics driver number driver (from 1) for the next `Graphics` and for the mode "
     "commands.",
     "\"Illegal graphics driver index\"", ""},
    {"CountGfxModes", "The number of display modes the chosen driver offers.", "", ""},
    {"GfxModeWidth", "The width of display mode number mode, counted from 1.",
     "\"Illegal graphics mode index\"", ""},
    {"GfxModeHeight", "The height of display mode number mode, counted from 1.",
     "\"Illegal graphics mode index\"", ""},
    {"GfxModeDepth", "The bits per pixel of display mode number mode, counted from 1.",
     "\"Illegal graphics mode index\"", ""},
    {"FindGfxMode",
     "The number (from 1) of the first mode with exactly this width, height and depth, or 0.", "",
     ""},
    {"GfxModeExists", "1 when `FindGfxMode` finds such a mode, else 0.", "",
     "If GfxModeExists(800, 600, 32) Then Graphics 800, 600, 32, 1 Else Graphics 640, 480, 0, 2"},
    {"AvailVidMem", "The free video memory of the open display in bytes, as the driver reports it.",
     "", ""},
    {"TotalVidMem",
     "The total video memory of the open display in bytes, as the driver reports it.", "", ""},
    {"FrontBuffer", "The buffer shown on the screen, as a handle for `SetBuffer`.", "", ""},
    {"BackBuffer",
     "The buffer drawn out of sight, shown by `Flip`: draw a whole frame here, then flip, so "
     "that nothing flickers.",
     "", ""},
    {"SetBuffer",
     "Makes buffer the one that drawing, text and pixel commands use: `FrontBuffer`, "
     "`BackBuffer` or an image's `ImageBuffer`.",
     "\"Buffer does not exist\"", "SetBuffer ImageBuffer(img)\nCls\nSetBuffer BackBuffer()"},
    {"GraphicsBuffer", "The buffer that drawing goes to now, as `SetBuffer` set it.", "", ""},
    {"Flip",
     "Shows the back buffer on the screen. With vwait 1 (the default) it first waits for the "
     "display's vertical blank, which paces a game loop at the display's rate.",
     "", "While Not KeyHit(1)\n  Cls\n  Oval MouseX() - 8, MouseY() - 8, 16, 16\n  Flip\nWend"},
    {"VWait", "Waits for the display's next vertical blank; frames is accepted and not used.", "",
     ""},
    {"ScanLine", "The scan line the display is drawing now, or 0 where the system gives none.", "",
     ""},
};

// Adjacent string literals are joined into one text, so a piece that continues on the next line
// needs its own trailing space, and a lost comma merges two fields and shifts those after it. The
// two Fast pixel rows list no error because those commands skip the buffer check, which leaves the
// coordinates to the program. The origin also sets them apart: after Origin 10, 20, ReadPixel at
// (5, 5) reads the buffer's pixel (15, 25), while ReadPixelFast at (5, 5) reads pixel (5, 5)
// itself. An argument of 0 for the current buffer follows the rule of checkedBuffer in
// graphics_state.h.
const CommandDoc kDrawing[] = {
    {"Cls", "Fills the current buffer's viewport with the colour `ClsColor` set (black at first).",
     "", ""},
    {"ClsColor", "Sets the colour `Cls` fills with, from red, green and blue of 0..255.", "", ""},
    {"Color",
     "Sets the colour of the drawing and text commands on the current buffer, from red, green "
     "and blue of 0..255.",
     "", "Color 255, 0, 0\nRect 10, 10, 100, 50"},
    {"GetColor", "Sets the drawing colour to that of the pixel at (x, y) of the current buffer.",
     "", ""},
    {"ColorRed", "The red part (0..255) of the current drawing colour.", "", ""},
    {"ColorGreen", "The green part (0..255) of the current drawing colour.", "", ""},
    {"ColorBlue", "The blue part (0..255) of the current drawing colour.", "", ""},
    {"Plot", "Sets the pixel at (x, y) to the drawing colour.", "", ""},
    {"Line", "Draws a line from (x1, y1) to (x2, y2) in the drawing colour, both ends included.",
     "", ""},
    {"Rect",
     "Draws a rectangle width x height with its top-left corner at (x, y): filled when solid is "
     "1 (the default), its outline when 0.",
     "", ""},
    {"Oval",
     "Draws the ellipse that fits the rectangle width x height at (x, y): filled when solid is 1 "
     "(the default), its outline when 0.",
     "", "Oval 100, 100, 40, 40, 0"},
    {"Origin",
     "Moves the point (0, 0) of the current buffer's drawing to (x, y), so that later drawing "
     "is offset by it.",
     "", ""},
    {"Viewport",
     "Limits drawing on the current buffer to the rectangle width x height at (x, y); outside "
     "it nothing is drawn.",
     "", ""},
    {"LockBuffer",
     "Locks a buffer (0: the current one) for the fast pixel commands; locks nest, each undone "
     "by `UnlockBuffer`.",
     "\"Buffer does not exist\"", ""},
    {"UnlockBuffer", "Undoes one `LockBuffer` of the buffer (0: the current one).",
     "\"Buffer does not exist\"", ""},
    {"ReadPixel",
     "The colour of the pixel at (x, y) of a buffer (0: the current one) as $AARRGGBB, the "
     "origin applied; outside the viewport it gives the mask colour.",
     "\"Buffer does not exist\"", ""},
    {"WritePixel",
     "Sets the pixel at (x, y) of a buffer (0: the current one) to the colour argb ($RRGGBB), "
     "the origin applied; outside the viewport nothing happens.",
     "\"Buffer does not exist\"", ""},
    {"ReadPixelFast",
     "As `ReadPixel` without origin, viewport or buffer check: (x, y) must lie in the buffer.", "",
     ""},
    {"WritePixelFast",
     "As `WritePixel` without origin, viewport or buffer check: (x, y) must lie in the buffer.", "",
     ""},
    {"SaveBuffer", "Writes a buffer as a BMP file; 1 when done, 0 when the file cannot be written.",
     "\"Buffer does not exist\"", "ok = SaveBuffer(FrontBuffer(), \"shot.bmp\")"},
    {"LoadBuffer",
     "Loads an image file (BMP, PNG or JPEG) scaled to fill a buffer; 1 when done, 0 when it "
     "cannot be loaded.",
     "\"Buffer does not exist\"", ""},
};

// Descriptions use the parameter names of the registration strings in linkImageCommands, such as
// cellwidth or rect_x, so renaming one there means renaming it here. The row order differs from
// the registration order, so rows must be matched to commands by name and not by position. Two
// kinds of failure are kept apart: a file that cannot be loaded gives 0, which the program can
// test as the LoadImage sample does, while a bad argument raises a listed message. In the
// LoadAnimImage sample a strip of 128 x 64 pixels has 4 x 2 = 8 cells of 32 x 32, just enough for
// frames 0 to 7.
const CommandDoc kImages[] = {
    {"LoadImage",
     "Loads a BMP, PNG or JPEG file as a one-frame image and gives its handle, or 0 when it "
     "cannot be loaded. Black is its mask colour, drawn as see-through by `DrawImage`.",
     "", "ship = LoadImage(\"ship.png\")\nIf ship = 0 Then RuntimeError \"ship.png is missing\""},
    {"LoadAnimImage",
     "Loads a strip of frames: the file is cut into cells of cellwidth x cellheight, left to "
     "right and top to bottom, and count of them from number first become the frames. Gives 0 "
     "when the file cannot be loaded.",
     "\"Illegal frame count\"; \"Illegal first frame\"; \"Not enough frames in bitmap\"",
     "walk = LoadAnimImage(\"walk.png\", 32, 32, 0, 8)\nDrawImage walk, x, y, frame Mod 8"},
    {"CreateImage",
     "Makes an image of frames black frames, each width x height, and gives its handle (0 when "
     "it cannot be made). Draw into it through `ImageBuffer`.",
     "", ""},
    {"CopyImage",
     "Makes an independent copy of an image, every frame with its handle and mask colour.",
     "\"Image does not exist\"", ""},
    {"FreeImage", "Frees an image; its handle must not be used again.", "\"Image does not exist\"",
     ""},
    {"SaveImage",
     "Writes one frame of an image as a 24-bit BMP file; 1 when done, 0 when it cannot be "
     "written.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"GrabImage",
     "Copies the rectangle of the current buffer at (x, y), the size of the frame, into a "
     "frame of an image (the image's handle is taken into account).",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"ImageBuffer",
     "A frame of an image as a buffer, for `SetBuffer` and the commands that take a buffer.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"DrawImage",
     "Draws a frame of an image with its handle at (x, y); pixels of the mask colour are left "
     "out.",
     "\"Image does not exist\"; \"Image frame out of range\"", "DrawImage ship, 320, 400"},
    {"DrawBlock", "Draws a frame of an image at (x, y) whole, the mask colour included.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"DrawImageRect",
     "Draws the part rect_width x rect_height at (rect_x, rect_y) of a frame at (x, y), masked.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"DrawBlockRect",
     "Draws the part rect_width x rect_height at (rect_x, rect_y) of a frame at (x, y), whole.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"TileImage",
     "Covers the whole viewport with copies of a frame, one of them placed at (x, y), masked: a "
     "scrolling background in one call.",
     "\"Image does not exist\"; \"Image frame out of range\"", "TileImage stars, 0, scroll"},
    {"TileBlock", "As `TileImage`, the frames drawn whole.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
    {"MaskImage",
     "Sets the colour (red, green, blue) of an image that `DrawImage` leaves out, in every frame.",
     "\"Image does not exist\"", "MaskImage sprite, 255, 0, 255"},
    {"HandleImage",
     "Sets the point (x, y) of an image, from its top-left corner, that is placed at the "
     "position it is drawn at.",
     "\"Image does not exist\"", ""},
    {"MidHandle", "Sets an image's handle to its centre.", "\"Image does not exist\"", ""},
    {"AutoMidHandle",
     "With enable 1, images loaded or made from now on get their handle at their centre; with 0 "
     "at their top-left corner.",
     "", ""},
    {"ImageWidth", "The width of an image's frames.", "\"Image does not exist\"", ""},
    {"ImageHeight", "The height of an image's frames.", "\"Image does not exist\"", ""},
    {"ImageXHandle", "The x of an image's handle.", "\"Image does not exist\"", ""},
    {"ImageYHandle", "The y of an image's handle.", "\"Image does not exist\"", ""},
    {"ScaleImage",
     "Scales every frame of an image by xscale across and yscale down (negative mirrors it).",
     "\"Image does not exist\"", ""},
    {"ResizeImage", "Scales every frame of an image to width x height pixels.",
     "\"Image does not exist\"", ""},
    {"RotateImage",
     "Turns every frame of an image by angle degrees, clockwise on the screen, about its "
     "handle; the frames grow to hold the result.",
     "\"Image does not exist\"", "RotateImage arrow, 45"},
    {"TFormImage",
     "Transforms every frame of an image by the matrix (a, b; c, d) about its handle.",
     "\"Image does not exist\"", ""},
    {"TFormFilter",
     "With enable 1 (the start), the transforming commands smooth the pixels they make; with 0 "
     "they keep hard edges.",
     "", ""},
};

// The rows fall into two kinds: the Overlap commands compare rectangles alone, the Collide
// commands look at pixels. Take two 32 x 32 images with top-left handles, drawn at (0, 0) and (20,
// 20). Their rectangles share a 12 x 12 corner, so ImagesOverlap gives 1, but ImagesCollide gives
// 0 if that corner is mask colour in either of them. The error column follows from the arguments:
// a command that takes a frame number can also raise the frame range message, one that takes just
// an image works from frame 0, and RectsOverlap takes plain numbers and has no handle to check.
const CommandDoc kCollision[] = {
    {"ImagesOverlap",
     "1 when the rectangles of two images drawn at (x1, y1) and (x2, y2) overlap, else 0: fast, "
     "and blind to see-through corners.",
     "\"Image does not exist\"", ""},
    {"ImagesCollide",
     "1 when two frames drawn at (x1, y1) and (x2, y2) share a pixel that is not of their mask "
     "colour, else 0: exact collision of shapes.",
     "\"Image does not exist\"; \"Image frame out of range\"",
     "If ImagesCollide(ship, sx, sy, 0, rock, rx, ry, 0) Then lives = lives - 1"},
    {"RectsOverlap",
     "1 when the rectangle width1 x height1 at (x1, y1) overlaps width2 x height2 at (x2, y2), "
     "else 0.",
     "", ""},
    {"ImageRectOverlap",
     "1 when the rectangle of an image drawn at (x, y) overlaps the given rectangle, else 0.",
     "\"Image does not exist\"", ""},
    {"ImageRectCollide",
     "1 when a frame drawn at (x, y) has a pixel not of its mask colour inside the given "
     "rectangle, else 0.",
     "\"Image does not exist\"; \"Image frame out of range\"", ""},
};

// Covers two ways of writing: Text places a string at coordinates given in the call, while Print,
// Write, Locate and Input share one text cursor, kept as consoleX and consoleY in GraphicsState.
// That cursor goes back to its start when SetBuffer runs, as graphics_state.h lays down. The
// sample of Text shows centring: on a display 640 wide x is 320, and a string that measures 72
// pixels then starts at 320 - 36 = 284. The error text of SetFont also carries a condition, since
// the message depends on how the program is run; keep such conditions beside the quoted message.
const CommandDoc kText[] = {
    {"LoadFont",
     "Loads a font by its family name (as the system knows it, e.g. \"DejaVu Sans\") at height "
     "pixels, bold, italic or underlined when those are 1; gives its handle, or 0 when there is "
     "no such font.",
     "", "f = LoadFont(\"DejaVu Sans\", 24, 1)\nSetFont f"},
    {"SetFont", "Makes a font the one `Text`, `Print` and the measuring commands use.",
     "\"Font does not exist\" (under kxrun --debug; otherwise a dead font is ignored)", ""},
    {"FreeFont",
     "Frees a font; the built-in font takes over where it was current. A handle of no live font "
     "is ignored.",
     "", ""},
    {"Text",
     "Draws text at (x, y) in the current font and colour; with centre_x or centre_y 1 the text "
     "is centred on x or y.",
     "", "Text GraphicsWidth() / 2, 20, \"GAME OVER\", 1"},
    {"FontWidth", "The width of a character cell: 8.", "", ""},
    {"FontHeight", "The height of the current font in pixels.", "", ""},
    {"StringWidth", "The width in pixels of a string in the current font.", "", ""},
    {"StringHeight", "The height in pixels of a string in the current font (the font's height).",
     "", ""},
    {"Print",
     "Writes a string at the text cursor of the screen and moves the cursor to the start of the "
     "next line; the screen scrolls up when the cursor reaches its foot.",
     "", "Print \"Score: \" + score"},
    {"Write", "Writes a string at the text cursor and leaves the cursor just after it.", "", ""},
    {"Locate", "Moves the text cursor of `Print`, `Write` and `Input` to (x, y) in pixels.", "",
     ""},
    {"Input",
     "Writes prompt at the text cursor, lets the player type and edit a line, and gives it once "
     "Enter is pressed.",
     "", "name$ = Input(\"Your name? \")"},
};

// Each entry is a title, an introduction and the table it covers. The introductions hold the
// conventions that the rows then take for granted, such as colour parts of 0..255, pixel positions
// from the top-left corner and frame numbers from 0. Numbering is not the same everywhere: drivers
// and display modes count from 1, which leaves 0 free for FindGfxMode to mean that no mode fits. A
// new table stays unreachable until it has an entry here, and it must be defined above this point
// because the entry refers to it by name.
const CommandDocSection kSections[] = {
    {"Graphics",
     "The display, its buffers and drawing on them. Colours are given as red, green and blue of "
     "0..255; positions in pixels from the top-left corner.",
     kDisplay},
    {"Drawing", "Drawing on the current buffer and reading its pixels.", kDrawing},
    {"Images",
     "Images are handles to one or more frames of pixels, loaded from files or made by the "
     "program; a frame number counts from 0.",
     kImages},
    {"Collision", "Tests of rectangles and of the shapes of images against each other.",
     kCollision},
    {"Text", "Fonts, text on a buffer, and the text console of `Print` and `Input`.", kText},
};

}  // namespace

// Gives callers a read-only view and no copy. The span points at kSections, which has static
// storage duration, so the view stays valid after the call and the caller has nothing to free.
// Repeated calls return the same sections in the same order. The function takes no state from the
// graphics library, so it needs no open display and can be called without graphicsLibrary having
// been created.
std::span<const CommandDocSection> graphicsCommandDocs() {
  // The array converts to the span by itself and brings its length along from its type, five
  // sections as it stands, so adding or removing an entry in kSections needs no change here. This
  // holds as long as kSections stays an array; a plain pointer would lose the length and would not
  // convert.
  return kSections;
}

}  // namespace kx
