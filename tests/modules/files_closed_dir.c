/* A listing handle used after CloseDir: an error in every run. */
#include <kx.h>

KX_MAIN {
  int32_t d = _freaddir(KX_STR("."));
  _fclosedir(d);
  _fclosedir(777); /* never an error */
  _fdebuglog(KX_STR("closed"));
  _fdebuglog(_fnextfile(d));
  _fdebuglog(KX_STR("not reached"));
}
