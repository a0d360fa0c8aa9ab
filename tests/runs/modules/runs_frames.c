/* An endless drawing loop paced by Flip 1: a square moves one pixel a frame over a blue
 * canvas, a Ball object is made every tenth frame, and the clock is kept in a global. Only
 * the window's close (or kxrun --frames) ends it. */
#include <kx.h>

KX_TYPE(_tBall, KX_INT);

int32_t _vframe;
int32_t _vtime;
int32_t _vstart;

KX_MAIN {
  _fgraphics(160, 120, 0, 2);
  _fsetbuffer(_fbackbuffer());
  _fclscolor(0, 0, 200);
  _vstart = _fmillisecs();
  for (;;) {
    _fcls();
    _fcolor(255, 255, 0);
    _frect(_vframe % 150, 50, 10, 10, 1);
    ++_vframe;
    if (_vframe % 10 == 0) __kxObjNew(&_tBall);
    _vtime = _fmillisecs() - _vstart;
    _fflip(1);
  }
}
