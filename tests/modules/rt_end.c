/* Ends with End from inside a nested routine; nothing after it runs. */
#include <kx.h>

static void __attribute__((noinline)) deeper(int n) {
  if (n <= 0) {
    _fend();
  }
  if (n > 0) deeper(n - 1);
  _fdebuglog(KX_STR("unreachable"));
}

KX_MAIN {
  _fdebuglog(KX_STR("before"));
  deeper(5);
}
