/* Mod by a divisor of 0 faults in the processor's division. */
#include <kx.h>

static const struct kxdata divisors[] = {KX_DATA_INT(3), KX_DATA_INT(0), KX_DATA_END};

KX_MAIN {
  __kxRestore(divisors);
  _fdebuglog(__kxStrFromInt(__kxMod(-7, __kxReadInt())));
  _fdebuglog(__kxStrFromInt(__kxMod(7, __kxReadInt())));
  _fdebuglog(KX_STR("not reached"));
}
