/* Hosts a session on this machine with two local players, sends from one to the other, and
 * logs every message received (type, sender, text) until the text arrives or 40 polls pass;
 * recorded and replayed, the replay needs no network. */
#include <kx.h>

static void logNumber(const char* label, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(label), __kxStrFromInt(n)));
}

KX_MAIN {
  int32_t hosted = _fhostnetgame(KX_STR("kx-runs-net"));
  logNumber("hosted ", hosted);
  if (!hosted) return;
  int32_t a = _fcreatenetplayer(KX_STR("alpha"));
  int32_t b = _fcreatenetplayer(KX_STR("beta"));
  _fdebuglog(_fnetplayername(b));
  _fsendnetmsg(7, KX_STR("hello beta"), a, b, 1);
  for (int i = 0; i < 40; ++i) {
    while (_frecvnetmsg()) {
      int32_t type = _fnetmsgtype();
      logNumber("type ", type);
      if (type == 7) {
        logNumber("from alpha ", _fnetmsgfrom() == a);
        _fdebuglog(_fnetmsgdata());
        _fstopnetgame();
        return;
      }
    }
    _fdelay(5);
  }
  _fdebuglog(KX_STR("no message"));
}
