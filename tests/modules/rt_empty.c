/* The smallest program. */
#include <kx.h>

KX_MAIN {}
