/* Calls the debug hooks that compiled code calls in debug builds. */
#include <kx.h>

KX_MAIN {
  __kxDebugEnter(1, 2, 3);
  __kxDebugStmt(10, 20);
  __kxDebugLeave();
}
