/* Requests no image could serve: a small file ("huge.jpg" in the current directory) claiming
 * 40000 x 40000 pixels given to every loading command, and frames past the image size limit.
 * Each is refused with 0 and the program goes on. */
#include <kx.h>

static void logInt(const char *name, int32_t v) {
  _fdebuglog(__kxStrConcat(__kxStrConcat(KX_STR(name), KX_STR(" ")), __kxStrFromInt(v)));
}

KX_MAIN {
  logInt("loadimage", _floadimage(KX_STR("huge.jpg")));
  logInt("loadanimimage", _floadanimimage(KX_STR("huge.jpg"), 8, 8, 0, 1));
  logInt("loadbuffer", _floadbuffer(_fbackbuffer(), KX_STR("huge.jpg")));
  logInt("createframes", _fcreateimage(64, 64, 1000000));
  logInt("createside", _fcreateimage(2000000000, 2000000000, 1));
  int32_t fine = _fcreateimage(64, 64, 16);
  logInt("createfine", fine != 0);
}
