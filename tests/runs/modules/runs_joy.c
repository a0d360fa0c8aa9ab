/* Reads scripted joysticks and keys: a Flip 1 loop that logs, for every frame where something
 * changed, the types of ports 0..2, the axes of port 0 (JoyX, JoyY, JoyZ and the directions),
 * button 1 of port 0 (JoyDown, JoyHit), GetJoy of port 0, button 3 of port 1, Space (KeyDown,
 * KeyHit), the left mouse button and the mouse position; after frame 60 it takes two presses of
 * port 1 with WaitJoy (the first one queued already, the second one waited for) and logs them and
 * the clock. With KX_FULLSCREEN the display is full screen, where the input is read by the devices
 * themselves rather than handed over by the window. */
#include <kx.h>

static struct kxstr* num(struct kxstr* s, const char* label, int32_t n) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromInt(n));
}

static struct kxstr* real(struct kxstr* s, const char* label, float v) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromFloat(v));
}

KX_MAIN {
#ifdef KX_FULLSCREEN
  _fgraphics(320, 200, 0, 1);
#else
  _fgraphics(320, 200, 0, 2);
#endif
  _fsetbuffer(_fbackbuffer());
  int32_t start = _fmillisecs();
  struct kxstr *last = 0, *now = 0;
  for (int32_t frame = 1; frame <= 60; ++frame) {
    struct kxstr* s = num(KX_STR(""), "types ", _fjoytype(0));
    s = num(s, ",", _fjoytype(1));
    s = num(s, ",", _fjoytype(2));
    s = real(s, " x ", _fjoyx(0));
    s = real(s, " y ", _fjoyy(0));
    s = real(s, " z ", _fjoyz(0));
    s = num(s, " dir ", _fjoyxdir(0));
    s = num(s, ",", _fjoyydir(0));
    s = num(s, ",", _fjoyzdir(0));
    s = num(s, " b1 ", _fjoydown(1, 0));
    s = num(s, " hit ", _fjoyhit(1, 0));
    s = num(s, " get ", _fgetjoy(0));
    s = num(s, " p1b3 ", _fjoydown(3, 1));
    s = num(s, " space ", _fkeydown(57));
    s = num(s, " hit ", _fkeyhit(57));
    s = num(s, " mouse ", _fmousedown(1));
    s = num(s, " at ", _fmousex());
    s = num(s, ",", _fmousey());
    __kxStrStore(&now, s);
    if (__kxStrCompare(__kxStrLoad(&now), __kxStrLoad(&last)) != 0) {
      struct kxstr* line = __kxStrConcat(num(KX_STR(""), "frame ", frame), KX_STR(" "));
      _fdebuglog(__kxStrConcat(line, __kxStrLoad(&now)));
      __kxStrStore(&last, __kxStrLoad(&now));
    }
    _fflip(1);
  }
  int32_t first = _fwaitjoy(1);
  int32_t second = _fwaitjoy(1);
  _fdebuglog(
      num(num(num(KX_STR(""), "waitjoy ", first), ",", second), " at ", _fmillisecs() - start));
  __kxStrStore(&now, 0);
  __kxStrStore(&last, 0);
}
