/* Float division by zero gives an infinity, no error; floats print in the runtime's format. */
#include <kx.h>

volatile float zero = 0.0f;

KX_MAIN {
  float inf = 1.0f / zero;
  _fdebuglog(__kxStrFromFloat(inf > 1e30f ? 1.5f : -1.0f));
  _fdebuglog(__kxStrFromFloat(-0.25f));
  _fdebuglog(__kxStrFromInt(__kxStrToInt(KX_STR("  -7x"))));
  _fdebuglog(__kxStrFromFloat(__kxStrToFloat(KX_STR("2.5e1abc"))));
}
