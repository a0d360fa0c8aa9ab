/* Busy between frames but waiting at every Flip: under virtual time it is never stuck. */
#include <kx.h>

KX_MAIN {
  _fgraphics(100, 100, 0, 2);
  _fdebuglog(KX_STR("flipping"));
  volatile int32_t sum = 0;
  for (;;) {
    for (int32_t i = 0; i < 200000; ++i) sum += _fmillisecs();
    _fflip(1);
  }
}
