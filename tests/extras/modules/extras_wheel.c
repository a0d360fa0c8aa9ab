/* Reads the wheel: a Flip 1 loop that logs, on every frame where the wheel moved, the frame
 * number, MouseZ and MouseZSpeed; KX_FULLSCREEN runs it on a full-screen display. */
#include <kx.h>

static struct kxstr* num(struct kxstr* s, const char* label, int32_t n) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromInt(n));
}

KX_MAIN {
#ifdef KX_FULLSCREEN
  _fgraphics(320, 200, 0, 1);
#else
  _fgraphics(320, 200, 0, 2);
#endif
  _fsetbuffer(_fbackbuffer());
  for (int32_t frame = 1; frame <= 60; ++frame) {
    int32_t speed = _fmousezspeed();
    if (speed) _fdebuglog(num(num(num(KX_STR("frame "), "", frame), " z ", _fmousez()), " speed ", speed));
    _fflip(1);
  }
  _fdebuglog(num(KX_STR("end z "), "", _fmousez()));
}
