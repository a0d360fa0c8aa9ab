/* A negative count for Left is an error even with the debug flag clear. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("before"));
  _fdebuglog(_fleft(KX_STR("abc"), -1));
  _fdebuglog(KX_STR("not reached"));
}
