/* The Sound handle checks, one per build: ERROR_CASE picks the command that gets a freed Sound
 * (or 0) and ends the program with "Sound does not exist", with or without the debug flag. */
#include <kx.h>

KX_MAIN {
  int32_t s = _floadsound(KX_STR("beep.wav"));
  _ffreesound(s);
  _fdebuglog(KX_STR("before"));
  switch (ERROR_CASE) {
    case 1:
      _floopsound(s);
      break;
    case 2:
      _fsoundpitch(s, 1000);
      break;
    case 3:
      _fsoundvolume(s, 0.5f);
      break;
    case 4:
      _fsoundpan(s, 0.5f);
      break;
    case 5:
      _fplaysound(s);
      break;
    case 6:
      _fplaysound(0);
      break;
  }
  _fdebuglog(KX_STR("not reached"));
}
