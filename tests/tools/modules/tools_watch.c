/* Globals of the three kinds for kxrun --watch, changed every frame: an integer, a float and a
 * string whose text needs escaping; the string global stays empty on the first frame. Paced by
 * Flip 1, ended by kxrun --frames. */
#include <kx.h>

int32_t _vscore;
float _vspeed;
struct kxstr *_vname;

KX_MAIN {
  _fgraphics(64, 48, 0, 2);
  for (;;) {
    _fflip(1);
    ++_vscore;
    _vspeed += 0.5f;
    __kxStrStore(&_vname, __kxStrConcat(KX_STR("Ann \"\\\t"), __kxStrFromInt(_vscore)));
  }
}
