/* Logs two lines and falls off the end of its main routine. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("first"));
  _fdebuglog(__kxStrConcat(KX_STR("second "), __kxStrFromInt(-2147483647 - 1)));
}
