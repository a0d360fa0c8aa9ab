/* An index past the last element raises "Array index out of bounds". */
#include <kx.h>

KX_ARRAY(values, KX_INT, 2);

KX_MAIN {
  int32_t i;
  KX_DIM2(values, 4, 1);
  for (i = 0; i <= 4; i++) kx_elem2(&values, i, 1)->i = i;
  _fdebuglog(__kxStrFromInt(kx_elem2(&values, 4, 1)->i));
  kx_elem2(&values, 0, 2)->i = 1;
  _fdebuglog(KX_STR("not reached"));
}
