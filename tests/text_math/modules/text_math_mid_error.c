/* A start of 0 for Mid is an error even with the debug flag clear. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(_fmid(KX_STR("abc"), 0, -1));
  _fdebuglog(KX_STR("not reached"));
}
