/* Sound under virtual time: pauses, restarts, pitch changes and ends land at the moment the
 * program makes or asks for them. The test writes half.wav (0.5 s, mono) and one.wav (1 s,
 * stereo), both at 44,100 Hz, into the current directory first. Results go to the debug log;
 * times are milliseconds since the start of each part. */
#include <kx.h>

static void log_i(const char* what, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(what), __kxStrFromInt(n)));
}

static int32_t t0;

static void start(void) {
  t0 = _fmillisecs();
}

static void wait_until(int32_t ms) {
  int32_t left = ms - (_fmillisecs() - t0);
  if (left > 0) _fdelay(left);
}

/* Polls with Delay 10 until the channel ends (or 5 s pass); the time it was seen to end. */
static int32_t poll_end(int32_t channel) {
  while (_fchannelplaying(channel) && _fmillisecs() - t0 < 5000) _fdelay(10);
  return _fmillisecs() - t0;
}

KX_MAIN {
  int32_t half = _floadsound(KX_STR("half.wav"));

  /* Paused from 100 to 900 ms: 400 ms of sound are left at the resume. */
  start();
  int32_t c = _fplaysound(half);
  wait_until(100);
  _fpausechannel(c);
  wait_until(900);
  _fresumechannel(c);
  log_i("long pause, playing after the resume ", _fchannelplaying(c));
  log_i("long pause, ended at ", poll_end(c));

  /* Paused from 100 to 200 ms: the sound ends at 600 ms. */
  start();
  c = _fplaysound(half);
  wait_until(100);
  _fpausechannel(c);
  wait_until(200);
  _fresumechannel(c);
  wait_until(590);
  log_i("short pause, playing at 590 ", _fchannelplaying(c));
  wait_until(610);
  log_i("short pause, playing at 610 ", _fchannelplaying(c));

  /* The same name again restarts the stream: it ends 1 s after the second PlayMusic. */
  start();
  int32_t m = _fplaymusic(KX_STR("one.wav"));
  wait_until(500);
  log_i("same channel ", _fplaymusic(KX_STR("one.wav")) == m);
  wait_until(1490);
  log_i("restarted, playing at 1490 ", _fchannelplaying(m));
  wait_until(1510);
  log_i("restarted, playing at 1510 ", _fchannelplaying(m));

  /* Twice the pitch from 200 ms on: the remaining 800 ms of sound take 400. */
  start();
  _fplaymusic(KX_STR("one.wav"));
  wait_until(200);
  _fchannelpitch(m, 88200);
  wait_until(590);
  log_i("pitched stream, playing at 590 ", _fchannelplaying(m));
  wait_until(610);
  log_i("pitched stream, playing at 610 ", _fchannelplaying(m));

  /* Polled with Delay 10 from the start: a 1 s stream, and a sound at half its pitch. */
  start();
  _fplaymusic(KX_STR("one.wav"));
  log_i("stream, ended at ", poll_end(m));
  start();
  c = _fplaysound(half);
  _fchannelpitch(c, 22050);
  log_i("slow sound, ended at ", poll_end(c));

  /* Ten hours: a looping sound still plays, a sound played once has long ended. */
  int32_t looped = _floadsound(KX_STR("half.wav"));
  _floopsound(looped);
  int32_t loop = _fplaysound(looped);
  c = _fplaysound(half);
  _fdelay(36000000);
  log_i("after ten hours, loop playing ", _fchannelplaying(loop));
  log_i("after ten hours, once playing ", _fchannelplaying(c));
}
