/* Starts a networked game through the set-up dialog and logs its outcome; with a session, it
 * creates the player "dialog", stays a moment so the other machines hear of it, and leaves. */
#include <kx.h>

static void logNumber(const char *label, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(label), __kxStrFromInt(n)));
}

KX_MAIN {
  int32_t outcome = _fstartnetgame();
  logNumber("outcome ", outcome);
  if (!outcome) return;
  logNumber("player ", _fcreatenetplayer(KX_STR("dialog")));
  _fdelay(1500);
  _fstopnetgame();
}
