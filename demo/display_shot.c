/* A still picture for checking the display: draws a pattern on the back buffer, saves the
 * buffer as canvas.bmp, shows it and keeps it on screen for a few seconds so that the screen
 * can be photographed. Built once per display: SHOT_MODE is the Graphics mode (2 window, 1 full
 * screen), SHOT_W x SHOT_H the canvas size. */
#include <kx.h>

#ifndef SHOT_MODE
#define SHOT_MODE 2
#endif
#ifndef SHOT_W
#define SHOT_W 640
#endif
#ifndef SHOT_H
#define SHOT_H 480
#endif

KX_MAIN {
  _fgraphics(SHOT_W, SHOT_H, 32, SHOT_MODE);
  _fsetbuffer(_fbackbuffer());
  _fclscolor(20, 30, 60);
  _fcls();
  /* Coloured 40 x 40 blocks, each its own colour. */
  for (int by = 0; by * 40 < SHOT_H; by++)
    for (int bx = 0; bx * 40 < SHOT_W; bx++) {
      _fcolor((bx * 37 + 40) & 255, (by * 53 + 20) & 255, ((bx + by) * 29 + 60) & 255);
      _frect(bx * 40 + 2, by * 40 + 2, 36, 36, 1);
    }
  /* Fine detail: single-pixel stripes and a one-pixel checkerboard. */
  _fcolor(255, 255, 255);
  for (int x = 0; x < 80; x += 2) _fline(40 + x, 40, 40 + x, 120);
  for (int y = 0; y < 80; y++)
    for (int x = (y & 1); x < 80; x += 2) _fplot(160 + x, 40 + y);
  /* Shapes. */
  _fcolor(255, 220, 0);
  _foval(SHOT_W / 2 - 100, SHOT_H / 2 - 80, 200, 160, 1);
  _fcolor(0, 0, 0);
  _foval(SHOT_W / 2 - 60, SHOT_H / 2 - 40, 120, 80, 0);
  _fcolor(255, 0, 255);
  _frect(1, 1, SHOT_W - 2, SHOT_H - 2, 0);
  _fcolor(0, 255, 128);
  for (int i = 0; i < 16; i++)
    _fline(SHOT_W - 200, SHOT_H - 20, SHOT_W - 200 + i * 12, SHOT_H - 180);
  /* The outermost frame: one pixel of red at every edge of the canvas. */
  _fcolor(255, 0, 0);
  _frect(0, 0, SHOT_W, SHOT_H, 0);

  _fdebuglog(__kxStrFromInt(_fsavebuffer(_fbackbuffer(), KX_STR("canvas.bmp"))));
  _fflip(1);
  _fdebuglog(KX_STR("ready"));
  _fdelay(4000);
}
