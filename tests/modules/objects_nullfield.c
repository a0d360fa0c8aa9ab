/* Using the fields of a deleted object raises "Object does not exist". */
#include <kx.h>

KX_TYPE(Thing, KX_INT);

KX_MAIN {
  struct kxobj* t = 0;
  KX_SET(t, __kxObjNew(&Thing));
  kx_fields(t)[0].i = 5;
  _fdebuglog(__kxObjToStr(t));
  __kxObjDelete(t);
  _fdebuglog(__kxObjToStr(t));
  kx_fields(t)[0].i = 6;
  _fdebuglog(KX_STR("not reached"));
}
