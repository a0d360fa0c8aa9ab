/* Loads that fail, and the files they name: FIFOs named like sound files and images (refused at
 * once instead of waiting for a writer), a missing file, a file that is no sound, a sound too
 * long to hold as a sample; then sound files whose names the stream path does not take, which
 * play as songs. The test makes the files in the current directory first. Results go to the
 * debug log, and in debug mode each failed load says there what failed and why. */
#include <kx.h>

static void log_i(const char* what, int32_t n) {
  _fdebuglog(__kxStrConcat(KX_STR(what), __kxStrFromInt(n)));
}

KX_MAIN {
  log_i("fifo sound ", _floadsound(KX_STR("fifo.wav")));
  log_i("fifo wav music ", _fplaymusic(KX_STR("fifo.wav")));
  log_i("fifo mp3 music ", _fplaymusic(KX_STR("fifo.mp3")));
  log_i("fifo wma music ", _fplaymusic(KX_STR("fifo.wma")));
  log_i("fifo song ", _fplaymusic(KX_STR("fifo.mod")));
  log_i("missing sound ", _floadsound(KX_STR("boom.wav")));
  log_i("noise music ", _fplaymusic(KX_STR("noise.ogg")));
  log_i("long sound ", _floadsound(KX_STR("long.ogg")));
  log_i("long music ", _fplaymusic(KX_STR("long.ogg")) != 0);
  log_i("ogg song ", _fplaymusic(KX_STR("tune.ogg")) != 0);
  log_i("flac song ", _fplaymusic(KX_STR("tune.flac")) != 0);
  log_i("upper-case WAV song ", _fplaymusic(KX_STR("TUNE.WAV")) != 0);
  _fgraphics(64, 48, 0, 2);
  log_i("fifo image ", _floadimage(KX_STR("fifo.png")));
  log_i("fifo anim image ", _floadanimimage(KX_STR("fifo.bmp"), 8, 8, 0, 2));
}
