/* Counts ticks of a 60 Hz timer over a few frames and logs the total. */
#include <kx.h>

KX_MAIN {
  int32_t timer = _fcreatetimer(60);
  int32_t total = 0;
  for (int i = 0; i < 6; ++i) total += _fwaittimer(timer);
  _ffreetimer(timer);
  _ffreetimer(12345); /* not a timer: ignored */
  _fdebuglog(__kxStrConcat(KX_STR("ticks "), __kxStrFromInt(total)));
}
