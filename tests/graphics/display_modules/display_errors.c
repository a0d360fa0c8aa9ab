/* The error cases of the display commands, one per build (KX_CASE): the marked call ends the
 * program with its error, so "not reached" never shows. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("before"));
#if KX_CASE == 1
  _fgraphics(640, 480, 0, 4);
#elif KX_CASE == 2
  _fgraphics(640, 480, 0, -1);
#elif KX_CASE == 3
  _fgfxdrivername(0);
#elif KX_CASE == 4
  _fsetgfxdriver(_fcountgfxdrivers() + 1);
#elif KX_CASE == 5
  _fgfxmodewidth(0);
#elif KX_CASE == 6
  _fgfxmodedepth(_fcountgfxmodes() + 1);
#elif KX_CASE == 7
  _fsetbuffer(12345);
#elif KX_CASE == 8
  _fsetbuffer(0);
#elif KX_CASE == 9
  _fgraphics(0, 0, 0, 2);
#elif KX_CASE == 10
  _fgraphics(640, 480, 8, 1);
#elif KX_CASE == 11
  _fgraphics(320, 240, 0, 0); /* full screen without debug mode */
  _fdebuglog(__kxStrFromInt(_fgraphicsdepth()));
  _fendgraphics();
  _fdebuglog(__kxStrFromInt(_fgraphicswidth()));
  return;
#elif KX_CASE == 12
  /* Runs until the host is told to end; Flip then ends the program quietly. */
  for (;;) _fflip(1);
#elif KX_CASE == 13
  for (;;) _fvwait(1);
#endif
  _fdebuglog(KX_STR("not reached"));
}
