/* An error case of the image commands: the last call ends the program with its error. */
#include <kx.h>

KX_MAIN {
  int32_t strip = _fcreateimage(100, 50, 1);
  _fsaveimage(strip, KX_STR("strip.bmp"), 0);
  int32_t freed = _fcreateimage(4, 4, 1);
  int32_t empty = _fcreateimage(4, 4, 0);
  int32_t two = _fcreateimage(4, 4, 2);
  (void)empty;
  (void)two;
  _ffreeimage(freed); /* last, so no later image takes its address */
  _fdebuglog(KX_STR("before"));
  _floadanimimage(KX_STR("strip.bmp"), 32, 32, 0, 0);
  _fdebuglog(KX_STR("not reached"));
}
