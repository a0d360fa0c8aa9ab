/* Integer division by zero in compiled code. */
#include <kx.h>

volatile int32_t zero = 0;

KX_MAIN {
  int32_t n = 100 / zero;
  _fdebuglog(__kxStrFromInt(n));
}
