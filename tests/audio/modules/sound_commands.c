/* The sound and channel commands end to end: loading (a missing file gives 0), playing,
 * adjusting and stopping a channel, handles that name no channel, and freeing. The test writes
 * beep.wav (half a second) into the current directory first. Results go to the debug log. */
#include <kx.h>

static void log_i(const char* what, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(what), __kxStrFromInt(n)));
}

KX_MAIN {
  log_i("missing ", _floadsound(KX_STR("missing.wav")));
  int32_t s = _floadsound(KX_STR("beep.wav"));
  log_i("loaded ", s != 0);
  _fsoundvolume(s, 0.5f);
  _fsoundpan(s, 0.0f);
  _fsoundpitch(s, 22050);
  int32_t c = _fplaysound(s);
  int32_t d = _fplaysound(s);
  log_i("channels ", c != 0 && d != 0 && c != d);
  log_i("playing ", _fchannelplaying(c));
  _fchannelvolume(c, 0.25f);
  _fchannelpan(c, -1.0f);
  _fchannelpitch(c, 11025);
  _fpausechannel(c);
  log_i("paused ", _fchannelplaying(c));
  _fresumechannel(c);
  _fstopchannel(c);
  log_i("stopped ", _fchannelplaying(c));
  log_i("other ", _fchannelplaying(d));
  /* 0 and values that are no channel do nothing. */
  _fstopchannel(0);
  _fpausechannel(0);
  _fresumechannel(0);
  _fchannelpitch(0, 100);
  _fchannelvolume(0, 1.0f);
  _fchannelpan(0, 1.0f);
  log_i("zero ", _fchannelplaying(0));
  _fstopchannel(s);
  log_i("sound as channel ", _fchannelplaying(s));
  _ffreesound(0);
  _ffreesound(s);
  log_i("freed ", _fchannelplaying(d));
  _ffreesound(s);
  log_i("reloaded ", _floadsound(KX_STR("beep.wav")) != 0);
}
