/* Waits for the clock to move without ever waiting: under virtual time it never does. */
#include <kx.h>

KX_MAIN {
  int32_t start = _fmillisecs();
  _fdebuglog(KX_STR("spinning"));
  while (_fmillisecs() - start < 1000) {
  }
}
