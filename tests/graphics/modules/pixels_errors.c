/* The error cases of the image and buffer commands, one per build: ERROR_CASE picks the last
 * call, which ends the program with its error (in debug mode and without it alike). */
#include <kx.h>

KX_MAIN {
  int32_t strip = _fcreateimage(100, 50, 1);
  _fsaveimage(strip, KX_STR("strip.bmp"), 0);
  int32_t freed = _fcreateimage(4, 4, 1);
  int32_t freedBuffer = _fimagebuffer(freed, 0);
  int32_t empty = _fcreateimage(4, 4, 0);
  int32_t two = _fcreateimage(4, 4, 2);
  _ffreeimage(freed); /* last, so no later image takes its address */
  _fdebuglog(KX_STR("before"));
  switch (ERROR_CASE) {
    case 1: /* frames */
      _floadanimimage(KX_STR("strip.bmp"), 32, 32, 0, 4);
      break;
    case 2: /* count */
      _floadanimimage(KX_STR("strip.bmp"), 32, 32, 0, 0);
      break;
    case 3: /* first */
      _floadanimimage(KX_STR("strip.bmp"), 32, 32, -1, 1);
      break;
    case 4: /* noimage */
      _fimagewidth(freed);
      break;
    case 5: /* frame */
      _fimagewidth(empty);
      break;
    case 6: /* framearg */
      _fimagebuffer(two, 2);
      break;
    case 7: /* buffer */
      _freadpixel(0, 0, 12345);
      break;
    case 8: /* stalebuffer */
      _fwritepixel(0, 0, 0xFFFFFF, freedBuffer);
      break;
    case 9: /* stalefast */
      _freadpixelfast(0, 0, freedBuffer);
      break;
    case 10: /* stalesave */
      _fsavebuffer(freedBuffer, KX_STR("stale.bmp"));
      break;
  }
  _fdebuglog(KX_STR("not reached"));
}
