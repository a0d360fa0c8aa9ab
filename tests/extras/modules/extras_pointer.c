/* The pointer shown, hidden and shown again over the program's window. After each step it
 * logs and waits until the file go1, go2, go3 appears in its folder, so that a test can look
 * at the X cursor meanwhile. */
#include <kx.h>

static void step(const char* said, const char* file) {
  _fflip(1);
  _fdebuglog(KX_STR(said));
  while (_ffiletype(KX_STR(file)) != 1) _fdelay(20);
}

KX_MAIN {
  _fgraphics(320, 240, 0, 2);
  _fsetbuffer(_fbackbuffer());
  _fflip(1);
  _fmovemouse(160, 120);
  step("shown", "go1");
  _fhidepointer();
  step("hidden", "go2");
  _fshowpointer();
  step("shown again", "go3");
}
