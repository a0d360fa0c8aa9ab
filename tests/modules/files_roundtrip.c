/* Writes a file with every write command, reads it back with every read command, lists
 * directories and uses every file-system command, all relative to the current directory.
 * Results go to the debug log. The last file written is never closed. */
#include <kx.h>

static void log_s(struct kxstr* s) {
  _fdebuglog(__kxStrConcat(KX_STR("s:"), s));
}
static void log_i(int32_t n) {
  _fdebuglog(__kxStrFromInt(n));
}
static void log_f(float f) {
  _fdebuglog(__kxStrFromFloat(f));
}

static void list(const char* name) {
  int32_t d = _freaddir(KX_STR(name));
  log_i(d != 0);
  if (!d) return;
  for (int i = 0; i < 12; ++i) {
    struct kxstr* entry = _fnextfile(d);
    if (_flen(__kxStrLoad(&entry)) == 0) {
      __kxStrRelease(entry);
      break;
    }
    log_s(entry);
  }
  log_s(_fnextfile(d)); /* stays at the end */
  _fclosedir(d);
}

KX_MAIN {
  int32_t f;
  _fcreatedir(KX_STR("data"));
  _fcreatedir(KX_STR("data/empty"));

  f = _fwritefile(KX_STR("data/all.bin"));
  _fwritebyte(f, 0x1ff);
  _fwriteshort(f, 65535);
  _fwriteint(f, -2);
  _fwritefloat(f, 1.5f);
  _fwritestring(f, KX_STR("abc"));
  _fwriteline(f, KX_STR("line one"));
  _fwriteline(f, KX_STR(""));
  log_i(_ffilepos(f));
  _fclosefile(f);
  log_i(_ffilesize(KX_STR("data/all.bin")));
  log_i(_ffiletype(KX_STR("data/all.bin")));
  log_i(_ffiletype(KX_STR("data")));
  log_i(_ffiletype(KX_STR("data/none")));

  f = _freadfile(KX_STR("data/all.bin"));
  log_i(_freadbyte(f));
  log_i(_freadshort(f));
  log_i(_freadint(f));
  log_f(_freadfloat(f));
  log_s(_freadstring(f));
  log_s(_freadline(f));
  log_i(_feof(f));
  log_s(_freadline(f));
  log_i(_feof(f));
  log_i(_fseekfile(f, 3)); /* the error state from the end stays */
  log_i(_ffilepos(f));
  log_i(_freadint(f));
  _fclosefile(f);
  _fclosefile(f); /* a closed handle is ignored */
  _fclosefile(0);

  f = _fopenfile(KX_STR("data/all.bin"));
  log_i(_fseekfile(f, 3));
  log_i(_freadint(f));
  _fseekfile(f, 3);
  _fwriteint(f, 7);
  _fseekfile(f, 3);
  log_i(_freadint(f));
  _fclosefile(f);

  log_i(_freadfile(KX_STR("data/none")));
  log_i(_fopenfile(KX_STR("data/none")));

  _fcopyfile(KX_STR("data/all.bin"), KX_STR("data/copy.bin"));
  log_i(_ffilesize(KX_STR("data/copy.bin")));
  log_i(_ffilesize(KX_STR("data/*.bin")));
  list("data/empty\\");
  list("data");
  list("data/none");
  _fclosedir(0);

  _fdeletefile(KX_STR("data/copy.bin"));
  log_i(_ffiletype(KX_STR("data/copy.bin")));
  _fdeletedir(KX_STR("data"));
  log_i(_ffiletype(KX_STR("data")));
  _fdeletedir(KX_STR("data/empty"));
  log_i(_ffiletype(KX_STR("data/empty")));

  log_s(_fcurrentdir());
  _fchangedir(KX_STR("data"));
  log_s(_fcurrentdir());
  _fchangedir(KX_STR(".."));

  f = _fwritefile(KX_STR("unclosed.txt"));
  _fwriteline(f, KX_STR("kept"));
  _fwritestring(f, KX_STR("xyz"));
}
