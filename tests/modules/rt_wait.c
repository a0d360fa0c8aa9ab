/* Waits for a long time in Delay, pumping, so that it can be ended from outside. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("waiting"));
  _fdelay(30000);
  _fdebuglog(KX_STR("unreachable"));
}
