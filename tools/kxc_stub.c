/* The module of kxc's stand-alone kit: kxc replaces it with the program's own. */
#include <kx.h>

const struct kxdata __DATA[] = {KX_DATA_END};

KX_MAIN {
  __kxRestore(__DATA);
}
