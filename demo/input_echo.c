/* Echoes what a player does in a 640 x 480 window as debug log lines: "char N" for every key
 * press with a character, "hit N" for presses of a few named keys, "click B X Y" for mouse
 * buttons with the pointer's canvas position, "down N" while some keys are held. Ends on
 * Escape, or after about 20 seconds. */
#include <kx.h>

static void say(const char* what, int a, int b, int c, int n) {
  struct kxstr* s = KX_STR(what);
  int v[3] = {a, b, c};
  for (int i = 0; i < n; i++) {
    s = __kxStrConcat(s, KX_STR(" "));
    s = __kxStrConcat(s, __kxStrFromInt(v[i]));
  }
  _fdebuglog(s);
}

KX_MAIN {
  static const int named[] = {1, 30, 42, 57, 200, 203, 205, 208};
  _fgraphics(640, 480, 32, 2);
  _fflip(1);
  _fdebuglog(KX_STR("ready"));
  for (int i = 0; i < 1000; i++) {
    for (int k = 0; k < 8; k++) {
      int hits = _fkeyhit(named[k]);
      if (hits) say("hit", named[k], hits, 0, 2);
    }
    if (_fkeydown(42)) say("down", 42, 0, 0, 1);
    int c;
    while ((c = _fgetkey()) != 0) {
      say("char", c, 0, 0, 1);
      if (c == 27) return;
    }
    for (int b = 1; b <= 3; b++)
      if (_fmousehit(b)) say("click", b, _fmousex(), _fmousey(), 3);
    _fdelay(20);
  }
}
