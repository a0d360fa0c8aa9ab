/* Long Delays under scripted input: what the keys did during each wait is there after it, and
 * the clock has moved by exactly the time waited. */
#include <kx.h>

static struct kxstr* num(struct kxstr* s, const char* label, int32_t n) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromInt(n));
}

static void report(const char* what, int32_t start) {
  struct kxstr* s = num(KX_STR(what), " hit57 ", _fkeyhit(57));
  s = num(s, " down57 ", _fkeydown(57));
  s = num(s, " down30 ", _fkeydown(30));
  s = num(s, " hit30 ", _fkeyhit(30));
  s = num(s, " after ", _fmillisecs() - start);
  _fdebuglog(s);
}

KX_MAIN {
  _fgraphics(320, 200, 0, 2);
  int32_t start = _fmillisecs();
  _fdelay(1000000);
  report("short", start);
  start = _fmillisecs();
  _fdelay(2147483647);
  report("long", start);
}
