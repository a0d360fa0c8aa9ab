/* Joins the session "kxnet-module" on this machine, creates a player, logs every message it
 * is given and answers each user message of type 1 to 99 with "pong " and its text, until the
 * session is lost or the process is killed. */
#include <kx.h>

static void logNumber(const char *label, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(label), __kxStrFromInt(n)));
}

KX_MAIN {
  int32_t joined = _fjoinnetgame(KX_STR("kxnet-module"), KX_STR("127.0.0.1"));
  logNumber("joined ", joined);
  if (!joined) return;
  int32_t me = _fcreatenetplayer(KX_STR("member"));
  logNumber("player ", me);
  for (;;) {
    while (_frecvnetmsg()) {
      int32_t type = _fnetmsgtype();
      logNumber("type ", type);
      if (type == 200) return;
      if (type > 0 && type < 100)
        _fsendnetmsg(type, __kxStrConcat(KX_STR("pong "), _fnetmsgdata()), me, _fnetmsgfrom(), 1);
    }
    _fdelay(5);
  }
}
