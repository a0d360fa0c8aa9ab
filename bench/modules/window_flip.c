/* The start-up benchmark's program: a 400 x 300 window opened with Graphics and shown by one
   Flip that does not wait for the vertical blank, as the minimal SDL program opens its window
   and presents one frame. */
#include <kx.h>

KX_MAIN {
  _fgraphics(400, 300, 0, 2);
  _fflip(0);
}
