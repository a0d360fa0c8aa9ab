/* Loads that fail, one of each command, run in a folder that holds notes.png (plain text), a
 * folder named folder and nothing else; every result is 0, and "done" ends the run. */
#include <kx.h>

KX_MAIN {
  int32_t sum = _floadimage(KX_STR("missing.png"));
  sum += _floadimage(KX_STR("notes.png"));
  sum += _floadanimimage(KX_STR("missing.bmp"), 8, 8, 0, 1);
  sum += _floadbuffer(_fbackbuffer(), KX_STR("folder"));
  sum += _floadfont(KX_STR("missing.ttf"), 12, 0, 0, 0);
  sum += _freadfile(KX_STR("missing.txt"));
  sum += _fopenfile(KX_STR("folder"));
  sum += _fwritefile(KX_STR("nofolder/out.txt"));
  sum += _freaddir(KX_STR("nofolder"));
  _fdebuglog(__kxStrConcat(KX_STR("done "), __kxStrFromInt(sum)));
}
