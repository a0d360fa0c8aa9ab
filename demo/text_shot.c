/* A still picture of text for checking fonts on a real screen: several faces, sizes, colours
 * and styles, centred text, high bytes, console lines and a clipped line on the back buffer of
 * a 640 x 480 window. Saves the buffer as canvas.bmp, shows it and keeps it on screen for a few
 * seconds so that the screen can be photographed. */
#include <kx.h>

static void line(int32_t font, int32_t y, const char *text) {
  _fsetfont(font);
  _ftext(20, y, KX_STR(text), 0, 0);
}

KX_MAIN {
  _fgraphics(640, 480, 32, 2);
  _fsetbuffer(_fbackbuffer());
  _fclscolor(24, 28, 40);
  _fcls();

  int32_t arial12 = _floadfont(KX_STR("arial"), 12, 0, 0, 0);
  int32_t arial24 = _floadfont(KX_STR("arial"), 24, 0, 0, 0);
  int32_t arialBold24 = _floadfont(KX_STR("arial"), 24, 1, 0, 0);
  int32_t arialItalic20 = _floadfont(KX_STR("arial"), 20, 0, 1, 0);
  int32_t arialUnder20 = _floadfont(KX_STR("arial"), 20, 0, 0, 1);
  int32_t courier16 = _floadfont(KX_STR("courier"), 16, 0, 0, 0);
  int32_t courierBold16 = _floadfont(KX_STR("courier"), 16, 1, 0, 0);
  int32_t serif36 = _floadfont(KX_STR("times new roman"), 36, 0, 1, 0);
  int32_t big = _floadfont(KX_STR("arial"), 64, 1, 0, 0);

  _fcolor(255, 255, 255);
  line(arial12, 10, "Arial 12: The quick brown fox jumps over the lazy dog. 0123456789");
  _fcolor(255, 200, 60);
  line(arial24, 30, "Arial 24: Score 001250   Level 15");
  _fcolor(90, 220, 255);
  line(arialBold24, 60, "Arial 24 bold: GAME OVER - press Space");
  _fcolor(120, 255, 120);
  line(arialItalic20, 92, "Arial 20 italic: umbrellas, boots & coat stands");
  _fcolor(255, 120, 200);
  line(arialUnder20, 120, "Arial 20 underlined: high scores");
  _fcolor(230, 230, 230);
  line(courier16, 150, "Courier 16: for (i = 0; i < 10; i++) x += i;");
  _fcolor(255, 90, 90);
  line(courierBold16, 170, "Courier 16 bold: ERROR 42");
  _fcolor(200, 170, 255);
  line(serif36, 192, "Times 36 italic: Gorvelle");
  _fcolor(255, 255, 255);
  line(arial24, 240, "High bytes: \x80 \x85 \x93quoted\x94 \x96 \xE9t\xE9 \xFC\xDF \xA9 \xBD");

  /* Black text on a light panel: drawn in dark blue so that it shows. */
  _fcolor(220, 220, 200);
  _frect(20, 276, 290, 34, 1);
  _fcolor(0, 0, 0);
  line(arialBold24, 281, "Black on light");

  /* Centred on the middle of a panel, both ways. */
  _fcolor(60, 70, 110);
  _frect(330, 276, 290, 34, 1);
  _fcolor(255, 255, 0);
  _fsetfont(arialBold24);
  _ftext(475, 293, KX_STR("Centred"), 1, 1);

  /* Big text clipped by a viewport. */
  _fviewport(20, 320, 400, 50);
  _fcolor(255, 140, 0);
  _fsetfont(big);
  _ftext(10, 312, KX_STR("Clipped big text"), 0, 0);
  _fviewport(0, 0, 640, 480);

  /* The console, in 12-pixel Courier, always draws on the front buffer (in a window it shares
   * its pixels with the back buffer). */
  _fsetfont(_floadfont(KX_STR("courier"), 12, 0, 0, 0));
  _fcolor(180, 255, 180);
  _flocate(20, 390);
  _fprint(KX_STR("Console: Print in 12-pixel Courier"));
  _flocate(20, 402);
  _fwrite(KX_STR("Write "));
  _fwrite(KX_STR("and Write again"));
  _fdebuglog(__kxStrFromInt(_fsavebuffer(_ffrontbuffer(), KX_STR("canvas.bmp"))));
  _fflip(1);
  _fdebuglog(KX_STR("ready"));
  _fdelay(4000);
}
