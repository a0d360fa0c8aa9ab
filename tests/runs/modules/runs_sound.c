/* Plays half.wav from the current folder and logs how long, by the run's clock, the channel
 * reads as playing (polled every 10 ms with Delay). */
#include <kx.h>

KX_MAIN {
  int32_t sound = _floadsound(KX_STR("half.wav"));
  if (!sound) {
    _fdebuglog(KX_STR("no sound"));
    return;
  }
  int32_t start = _fmillisecs();
  int32_t channel = _fplaysound(sound);
  while (_fchannelplaying(channel)) _fdelay(10);
  _fdebuglog(__kxStrConcat(KX_STR("played "), __kxStrFromInt(_fmillisecs() - start)));
}
