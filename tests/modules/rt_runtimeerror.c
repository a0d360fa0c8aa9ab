/* RuntimeError with a 300-character message. */
#include <kx.h>

KX_MAIN {
  struct kxstr* s = KX_STR("");
  for (int i = 0; i < 30; ++i) s = __kxStrConcat(s, KX_STR("0123456789"));
  _fruntimeerror(s);
  _fdebuglog(KX_STR("unreachable"));
}
