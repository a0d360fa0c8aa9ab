/* Waits in one of the waiting input commands (KX_CASE 1 WaitKey, 2 WaitMouse, 3 WaitJoy on a
 * port that exists only when a joystick is attached, else GetKey), logging before and after. */
#include <kx.h>

KX_MAIN {
  _fdebuglog(KX_STR("waiting"));
#if KX_CASE == 1
  _fwaitkey();
#elif KX_CASE == 2
  _fwaitmouse();
#else
  _fdebuglog(__kxStrFromInt(_fwaitjoy(0)));
  _fwaitkey();
#endif
  _fdebuglog(KX_STR("unreachable"));
}
