/* The font, text and console commands, one case per build (KX_CASE): cases 1 to 4 hand
 * SetFont or FreeFont a handle outside the font set. In debug mode SetFont stops there with
 * "Font does not exist"; otherwise, and for FreeFont always, the call leaves every font alone and
 * the run goes on to log the current font's height (the default font's 12). Case 5 logs what the
 * commands give and ends normally. */
#include <kx.h>

static __attribute__((unused)) void logInt(int32_t n) {
  _fdebuglog(__kxStrFromInt(n));
}

KX_MAIN {
  _fdebuglog(KX_STR("before"));
#if KX_CASE == 1
  _fsetfont(12345);
#elif KX_CASE == 2
  _ffreefont(0);
  int32_t font = _floadfont(KX_STR("arial"), 24, 0, 0, 0);
  _ffreefont(font);
  _ffreefont(font);
#elif KX_CASE == 3
  int32_t font = _floadfont(KX_STR("arial"), 24, 0, 0, 0);
  _ffreefont(font);
  _fsetfont(font);
#elif KX_CASE == 4
  _fsetfont(_fbackbuffer());
#elif KX_CASE == 5
  logInt(_ffontheight());
  int32_t arial = _floadfont(KX_STR("arial"), 24, 1, 0, 0);
  _fsetfont(arial);
  logInt(_ffontheight());
  logInt(_fstringwidth(KX_STR("W")));
  logInt(_fstringwidth(KX_STR("i")));
  logInt(_fstringheight(KX_STR("")));
  logInt(_ffontwidth());
  logInt(_floadfont(KX_STR("missing-font-file.ttf"), 12, 0, 0, 0));
  _ftext(320, 200, KX_STR("centred"), 1, 1);
  _fprint(KX_STR("printed"));
  _fwrite(KX_STR("ab"));
  _flocate(-5, 10000);
  _ffreefont(arial);
  logInt(_ffontheight());
  return;
#endif
  _fdebuglog(KX_STR("went on"));
  logInt(_ffontheight());
}
