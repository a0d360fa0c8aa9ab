/* A stream handle used after CloseFile: an error in every run. */
#include <kx.h>

KX_MAIN {
  int32_t f = _fwritefile(KX_STR("closed.bin"));
  _fclosefile(f);
  _fclosefile(12345); /* never an error */
  _fdebuglog(KX_STR("closed"));
  _fwritebyte(f, 1);
  _fdebuglog(KX_STR("not reached"));
}
