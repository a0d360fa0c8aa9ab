/* A small demo module: says hello through the debug log, waits a little and ends. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("Hello from a Kestrix module"));
  _fdelay(300);
  _fdebuglog(KX_STR("Goodbye"));
}
