/* Reads scripted input: a Flip 1 loop that logs, for every frame where something changed, the
 * frame number, KeyDown and KeyHit of Space, GetKey, the mouse position and MouseDown of the
 * left button; after frame 90 it waits with WaitKey and logs the key and the clock. */
#include <kx.h>

static struct kxstr* num(struct kxstr* s, const char* label, int32_t n) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromInt(n));
}

KX_MAIN {
  _fgraphics(320, 200, 0, 2);
  _fsetbuffer(_fbackbuffer());
  int32_t start = _fmillisecs();
  int32_t lastDown = 0, lastX = -1, lastY = -1, lastButton = 0;
  for (int32_t frame = 1; frame <= 90; ++frame) {
    int32_t down = _fkeydown(57), hit = _fkeyhit(57), key = _fgetkey();
    int32_t x = _fmousex(), y = _fmousey(), button = _fmousedown(1);
    if (down != lastDown || hit || key || x != lastX || y != lastY || button != lastButton) {
      struct kxstr* s = num(KX_STR(""), "frame ", frame);
      s = num(s, " down ", down);
      s = num(s, " hit ", hit);
      s = num(s, " key ", key);
      s = num(s, " mouse ", x);
      s = num(s, ",", y);
      s = num(s, " button ", button);
      _fdebuglog(s);
      lastDown = down, lastX = x, lastY = y, lastButton = button;
    }
    _fflip(1);
  }
  int32_t k = _fwaitkey();
  _fdebuglog(num(num(KX_STR(""), "waitkey ", k), " at ", _fmillisecs() - start));
}
