/* A 60 Hz display and a 30 Hz timer: every frame is paced by Flip 1, every second frame takes
 * the timer's ticks with WaitTimer. Globals keep the frames, the ticks and the clock. */
#include <kx.h>

int32_t _vframes;
int32_t _vticks;
int32_t _vtime;

KX_MAIN {
  _fgraphics(64, 48, 0, 2);
  _fsetbuffer(_fbackbuffer());
  int32_t timer = _fcreatetimer(30);
  int32_t start = _fmillisecs();
  for (;;) {
    _fcls();
    _frect(_vframes % 60, _vticks % 40, 4, 4, 1);
    _fflip(1);
    ++_vframes;
    if (_vframes % 2 == 0) _vticks += _fwaittimer(timer);
    _vtime = _fmillisecs() - start;
  }
}
