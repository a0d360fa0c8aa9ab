/* Reads the outside world and logs what it saw: the clock seeds Rnd, random delays and frames,
 * the clock after each, the date; meant to be recorded in real time and replayed. With
 * KX_ERROR it ends in a runtime error that names the last clock difference. */
#include <kx.h>

static void log2(const char* label, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(label), __kxStrFromInt(n)));
}

KX_MAIN {
  int32_t start = _fmillisecs();
  _fseedrnd(start);
  _fgraphics(64, 48, 0, 2);
  _fsetbuffer(_fbackbuffer());
  for (int i = 0; i < 8; ++i) {
    int32_t wait = (int32_t)_frnd(1.0f, 30.0f);
    _fdelay(wait);
    _fflip(i & 1);
    int32_t now = _fmillisecs();
    log2("rnd ", (int32_t)_frnd(0.0f, 1000000.0f));
    log2("elapsed ", now - start);
  }
  _fdebuglog(_fcurrenttime());
#ifdef KX_ERROR
  _fruntimeerror(__kxStrConcat(KX_STR("stopped at "), __kxStrFromInt(_fmillisecs() - start)));
#endif
}
