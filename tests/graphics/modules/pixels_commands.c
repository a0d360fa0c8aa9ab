/* The image, buffer and drawing commands through the real linker and run frame. Every result
 * is logged as "name value" for the test to compare. Runs in the test's own directory. */
#include <kx.h>

static void logInt(const char *name, int32_t v) {
  _fdebuglog(__kxStrConcat(__kxStrConcat(KX_STR(name), KX_STR(" ")), __kxStrFromInt(v)));
}

/* A w x h image whose 32 x 32 cells are filled with colours 1, 2, 3 ... (red = cell number). */
static int32_t cells(int32_t w, int32_t h) {
  int32_t img = _fcreateimage(w, h, 1);
  _fsetbuffer(_fimagebuffer(img, 0));
  int32_t n = 1;
  for (int32_t y = 0; y + 32 <= h; y += 32)
    for (int32_t x = 0; x + 32 <= w; x += 32) {
      _fcolor(n * 20, 0, 0);
      _frect(x, y, 32, 32, 1);
      n++;
    }
  _fsetbuffer(_fbackbuffer());
  return img;
}

KX_MAIN {
  /* Colours as the buffer stores them. */
  _fcolor(300, 0, 0);
  logInt("colorred", _fcolorred());
  logInt("colorgreen", _fcolorgreen());

  /* Handles. */
  int32_t small = _fcreateimage(5, 7, 1);
  _fmidhandle(small);
  logInt("midx", _fimagexhandle(small));
  logInt("midy", _fimageyhandle(small));
  _fautomidhandle(1);
  int32_t auto1 = _fcreateimage(9, 4, 2);
  logInt("autox", _fimagexhandle(auto1));
  logInt("autoy", _fimageyhandle(auto1));
  _fautomidhandle(0);

  /* Saving: a 1 x 1 image is a 58-byte file. */
  logInt("saveimage", _fsaveimage(small, KX_STR("one.bmp"), 0));
  _fgrabimage(small, 0, 0, 0);
  int32_t one = _fcreateimage(1, 1, 1);
  logInt("save1x1", _fsaveimage(one, KX_STR("px.bmp"), 0));
  logInt("size1x1", _ffilesize(KX_STR("px.bmp")));

  /* Animation strips: a 100 x 50 bitmap has 3 cells of 32 x 32 in one row. */
  int32_t strip = cells(100, 50);
  logInt("savestrip", _fsaveimage(strip, KX_STR("strip.bmp"), 0));
  int32_t anim = _floadanimimage(KX_STR("strip.bmp"), 32, 32, 0, 3);
  logInt("animwidth", _fimagewidth(anim));
  for (int32_t f = 0; f < 3; f++) logInt("animred", _freadpixel(5, 5, _fimagebuffer(anim, f)) >> 16);
  int32_t square = cells(64, 64);
  _fsaveimage(square, KX_STR("square.bmp"), 0);
  int32_t second = _floadanimimage(KX_STR("square.bmp"), 32, 32, 2, 1);
  logInt("firstred", _freadpixel(0, 0, _fimagebuffer(second, 0)) >> 16);

  /* Loading failures give 0. */
  logInt("loadmissing", _floadimage(KX_STR("missing.png")));
  logInt("loadnoext", _floadimage(KX_STR("strip")));

  /* DrawBlock with handle (16, 16) at (100, 100) covers 84 .. 115. */
  int32_t white = _fcreateimage(32, 32, 1);
  _fsetbuffer(_fimagebuffer(white, 0));
  _fcolor(255, 255, 255);
  _frect(0, 0, 32, 32, 1);
  _fsetbuffer(_fbackbuffer());
  _fhandleimage(white, 16, 16);
  _fcls();
  _fdrawblock(white, 100, 100, 0);
  logInt("at84", _freadpixel(84, 84, 0));
  logInt("at83", _freadpixel(83, 84, 0));
  logInt("at115", _freadpixel(115, 115, 0));
  logInt("at116", _freadpixel(115, 116, 0));

  /* Collision commands. */
  logInt("overlap", _fimagesoverlap(white, 0, 0, white, 31, 0));
  logInt("touch", _fimagesoverlap(white, 0, 0, white, 32, 0));
  logInt("collide", _fimagescollide(white, 0, 0, 0, white, 31, 31, 0));
  logInt("rectcollide", _fimagerectcollide(white, 16, 16, 0, 31, 31, 5, 5));
  logInt("rectsoverlap", _frectsoverlap(5, 5, 0, 1, 0, 0, 10, 10));

  /* Transforms. */
  int32_t ten = _fcreateimage(10, 10, 1);
  _fhandleimage(ten, 5, 5);
  _fscaleimage(ten, 2.0f, 2.0f);
  logInt("scaledwidth", _fimagewidth(ten));
  logInt("scaledhandle", _fimagexhandle(ten));
  _fresizeimage(ten, 7.0f, 3.0f);
  logInt("resizedwidth", _fimagewidth(ten));
  logInt("resizedheight", _fimageheight(ten));

  /* Pixels, origin and viewport. */
  _fcls();
  _fviewport(10, 10, 20, 20);
  _forigin(12, 12);
  _fwritepixel(0, 0, 0x00FF00, 0);
  logInt("readorigin", _freadpixel(0, 0, 0));
  logInt("readfast", _freadpixelfast(12, 12, 0));
  logInt("outside", _freadpixel(-10, -10, 0));
  _fgetcolor(0, 0);
  logInt("getcolor", _fcolorgreen());
  _flockbuffer(0);
  _fwritepixelfast(50, 50, 0x0000FF, 0);
  _funlockbuffer(0);
  logInt("fast", _freadpixelfast(50, 50, 0));

  /* LoadBuffer scales a file to the buffer. */
  _forigin(0, 0);
  _fviewport(0, 0, 10000, 10000);
  logInt("loadbuffer", _floadbuffer(_fbackbuffer(), KX_STR("strip.bmp")));
  logInt("loadedred", _freadpixel(50, 150, 0) >> 16);
  logInt("savebuffer", _fsavebuffer(_fbackbuffer(), KX_STR("back.bmp")));

  /* Freeing the image whose frame is the current buffer makes the front buffer current. */
  _fsetbuffer(_fimagebuffer(strip, 0));
  _ffreeimage(strip);
  logInt("frontcurrent", _fgraphicsbuffer() == _ffrontbuffer());
  _ffreeimage(strip);
  _ffreeimage(0);
  logInt("done", 1);
}
