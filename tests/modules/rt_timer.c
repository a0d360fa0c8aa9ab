/* Counts ticks of a 60 Hz timer over a few frames and logs them with the time they took. */
#include <kx.h>

KX_MAIN {
  int32_t timer = _fcreatetimer(60);
  int32_t start = _fmillisecs();
  int32_t total = 0;
  for (int i = 0; i < 6; ++i) total += _fwaittimer(timer);
  int32_t took = _fmillisecs() - start;
  _ffreetimer(timer);
  _ffreetimer(12345); /* not a timer: ignored */
  struct kxstr *s = __kxStrConcat(KX_STR("ticks "), __kxStrFromInt(total));
  s = __kxStrConcat(s, KX_STR(" ms "));
  _fdebuglog(__kxStrConcat(s, __kxStrFromInt(took)));
}
