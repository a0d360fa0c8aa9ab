/* Executes an undefined instruction. */
#include <kx.h>

KX_MAIN {
  __asm__ volatile("ud2");
  _fdebuglog(KX_STR("unreachable"));
}
