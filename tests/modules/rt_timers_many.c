/* Makes 1,000 timers at 1,000 Hz, waits on the first for a second, then reads the last: logs the
 * ticks counted by each with the milliseconds since the first was made (for the first) and
 * since the last was made (for the last). The timers are left to the end of the
 * run. */
#include <kx.h>

static int32_t timers[1000];

static struct kxstr *line(const char *label, int32_t ticks, int32_t ms) {
  struct kxstr *s = __kxStrConcat(KX_STR(label), __kxStrFromInt(ticks));
  s = __kxStrConcat(s, KX_STR(" ms "));
  return __kxStrConcat(s, __kxStrFromInt(ms));
}

KX_MAIN {
  int32_t start = _fmillisecs();
  for (int i = 0; i < 1000; ++i) timers[i] = _fcreatetimer(1000);
  int32_t made = _fmillisecs();
  int32_t first = 0;
  while (_fmillisecs() - made < 1000) first += _fwaittimer(timers[0]);
  int32_t now = _fmillisecs();
  int32_t last = _fwaittimer(timers[999]);
  _fdebuglog(line("first ", first, now - start));
  _fdebuglog(line("last ", last, now - made));
}
