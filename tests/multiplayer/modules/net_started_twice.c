/* Hosts a session, creates a player, then hosts again. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(__kxStrFromInt(_fhostnetgame(KX_STR("kxnet-twice"))));
  int32_t p = _fcreatenetplayer(KX_STR("solo"));
  _fdebuglog(_fnetplayername(p));
  _fdebuglog(__kxStrFromInt(_fnetplayerlocal(p)));
  _fdebuglog(__kxStrFromInt(_frecvnetmsg()));
  _fhostnetgame(KX_STR("kxnet-twice"));
  _fdebuglog(KX_STR("not reached"));
}
