/* Pauses itself with Stop, then logs if it is ever resumed. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("stopping"));
  _fstop();
  _fdebuglog(KX_STR("resumed"));
}
