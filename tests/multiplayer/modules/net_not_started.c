/* Names the player commands' answers without a session, then sends without one. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(_fnetplayername(0));
  _fdebuglog(_fnetplayername(77));
  _fdebuglog(__kxStrFromInt(_fnetplayerlocal(77)));
  _fstopnetgame();
  _fdebuglog(__kxStrFromInt(_fstartnetgame()));
  _fsendnetmsg(1, KX_STR("x"), 1, 0, 1);
  _fdebuglog(KX_STR("not reached"));
}
