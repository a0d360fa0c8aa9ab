/* Reads the clock around Delay 1000 and Delay 0, and the date, and logs what it saw. */
#include <kx.h>

static void log2(const char* label, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(label), __kxStrFromInt(n)));
}

KX_MAIN {
  int32_t start = _fmillisecs();
  log2("start ", start);
  _fdelay(1000);
  int32_t after = _fmillisecs();
  log2("delay1000 ", after - start);
  _fdelay(0);
  log2("delay0 ", _fmillisecs() - after);
  _fdebuglog(__kxStrConcat(_fcurrentdate(), __kxStrConcat(KX_STR(" "), _fcurrenttime())));
}
