/* A store through a bad pointer. */
#include <kx.h>

volatile uint32_t address = 16;

KX_MAIN {
  *(volatile int32_t*)address = 1;
  _fdebuglog(KX_STR("unreachable"));
}
