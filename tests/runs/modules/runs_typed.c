/* Reads typed characters from scripted keys: a line through Input in a 200 x 100 window, logged
 * in brackets, then one character through WaitKey, logged with the clock. */
#include <kx.h>

KX_MAIN {
  _fgraphics(200, 100, 0, 2);
  int32_t start = _fmillisecs();
  struct kxstr* line = _finput(KX_STR("> "));
  _fdebuglog(__kxStrConcat(__kxStrConcat(KX_STR("got ["), line), KX_STR("]")));
  int32_t k = _fwaitkey();
  _fdebuglog(__kxStrConcat(__kxStrConcat(KX_STR("waitkey "), __kxStrFromInt(k)),
                           __kxStrConcat(KX_STR(" at "), __kxStrFromInt(_fmillisecs() - start))));
}
