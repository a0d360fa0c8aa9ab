/* When the font libraries load (KX_CASE): 1 opens a display and shows it without any text,
 * 2 measures the default font, 3 draws text; each then logs "done". */
#include <kx.h>

KX_MAIN {
  _fgraphics(400, 300, 0, 2);
#if KX_CASE == 2
  _fdebuglog(__kxStrFromInt(_ffontheight()));
#elif KX_CASE == 3
  _ftext(10, 10, KX_STR("score"), 0, 0);
#endif
  _fflip(0);
  _fdebuglog(KX_STR("done"));
}
