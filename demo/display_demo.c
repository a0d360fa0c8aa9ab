/* The display demo: a 640 x 480 window (or full screen in the second half) with moving shapes,
 * paced by Flip at the display's refresh. Runs about ten seconds. */
#include <kx.h>

static void frame(int t) {
  _fcls();
  for (int i = 0; i < 12; i++) {
    int x = (t * (3 + i) + i * 97) % 1200;
    int y = (t * (2 + i % 5) + i * 61) % 880;
    if (x >= 600) x = 1200 - x;
    if (y >= 440) y = 880 - y;
    _fcolor((i * 70 + 60) & 255, (i * 40 + 120) & 255, (i * 90 + 30) & 255);
    if (i & 1)
      _foval(x, y, 40, 40, 1);
    else
      _frect(x, y, 40, 40, 1);
  }
  _fcolor(255, 255, 255);
  for (int i = 0; i < 32; i++)
    _fline(320, 240, 320 + ((i * 20 + t * 4) % 640) - 320, (i & 1) ? 0 : 479);
  _fcolor(255, 0, 0);
  _frect(0, 0, 640, 480, 0);
}

KX_MAIN {
  _fgraphics(640, 480, 0, 2);
  _fsetbuffer(_fbackbuffer());
  _fclscolor(10, 20, 50);
  for (int t = 0; t < 300; t++) {
    frame(t);
    _fflip(1);
  }
  _fgraphics(640, 480, 0, 1);
  _fsetbuffer(_fbackbuffer());
  _fclscolor(40, 10, 20);
  for (int t = 0; t < 300; t++) {
    frame(t);
    _fflip(1);
  }
}
