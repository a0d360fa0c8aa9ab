/* Hosts the session "Xvfb Game" with a player of its own and logs every message it is given,
 * with the name of each player that joins, until the process is ended. */
#include <kx.h>

static void logNumber(const char *label, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(label), __kxStrFromInt(n)));
}

KX_MAIN {
  int32_t hosted = _fhostnetgame(KX_STR("Xvfb Game"));
  logNumber("hosted ", hosted);
  if (hosted != 2) return;
  _fcreatenetplayer(KX_STR("host"));
  _fdebuglog(KX_STR("ready"));
  for (;;) {
    while (_frecvnetmsg()) {
      int32_t type = _fnetmsgtype();
      logNumber("type ", type);
      if (type == 100)
        _fdebuglog(__kxStrConcat(KX_STR("joined by "), _fnetplayername(_fnetmsgfrom())));
    }
    _fdelay(5);
  }
}
