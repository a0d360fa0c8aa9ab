/* Input in a running program, with keys or a window close arriving from outside once
 * "waiting" is logged: KX_CASE 1 logs the line typed and ends normally; KX_CASE 2 waits in
 * Input until the window is closed, so "unreachable" never shows. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("waiting"));
#if KX_CASE == 1
  _fdebuglog(_finput(KX_STR("Name? ")));
#else
  _finput(KX_STR("Name? "));
  _fdebuglog(KX_STR("unreachable"));
#endif
}
