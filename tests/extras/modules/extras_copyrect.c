/* CopyRect through its handler: between an image's buffer and the back buffer, named and as
 * the current buffer (0), checked by ReadPixel; KX_CASE 1 names a buffer that does not exist. */
#include <kx.h>

static void pixel(const char* label, int32_t x, int32_t y, int32_t buffer) {
  _fdebuglog(__kxStrConcat(KX_STR(label), _fhex(_freadpixel(x, y, buffer) & 0xFFFFFF)));
}

KX_MAIN {
  _fgraphics(64, 48, 0, 2);
  int32_t back = _fbackbuffer();
  _fsetbuffer(back);
  int32_t image = _fcreateimage(8, 8, 1);
  int32_t ib = _fimagebuffer(image, 0);
  _fsetbuffer(ib);
  _fcolor(255, 0, 0);
  _frect(0, 0, 8, 8, 1);
  _fcolor(0, 0, 255);
  _fplot(7, 7);
  /* From the current buffer (the image's) to the back buffer, clipped at its right edge. */
  _fcopyrect(0, 0, 8, 8, 60, 10, 0, back);
  pixel("back 60,10 ", 60, 10, back);
  pixel("back 63,17 ", 63, 17, back);
  pixel("back 59,10 ", 59, 10, back);
  /* Within the image, overlapping: the blue corner moves up and left by one. */
  _fcopyrect(1, 1, 7, 7, 0, 0, ib, 0);
  pixel("image 6,6 ", 6, 6, ib);
  pixel("image 7,7 ", 7, 7, ib);
#if KX_CASE == 1
  _fcopyrect(0, 0, 8, 8, 0, 0, 12345, back);
#endif
}
