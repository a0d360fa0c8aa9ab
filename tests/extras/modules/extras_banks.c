/* Banks from a module. KX_CASE 0 logs what the commands give: a new bank's bytes, pokes and
 * peeks of every width, a resize down and up, CopyBank over itself both ways, and a bank
 * written to a file and read back, the last read running into the end of the file. The other
 * cases each end in one error after a step that is still allowed. */
#include <kx.h>

static struct kxstr* num(struct kxstr* s, const char* label, int32_t n) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromInt(n));
}

static inline void dump(const char* label, int32_t bank) {
  struct kxstr* s = KX_STR(label);
  int32_t size = _fbanksize(bank);
  for (int32_t i = 0; i < size; ++i) s = num(s, " ", _fpeekbyte(bank, i));
  _fdebuglog(s);
}

static inline void log_i(const char* label, int32_t n) {
  _fdebuglog(num(KX_STR(label), "", n));
}

KX_MAIN {
  int32_t b = _fcreatebank(8);
#if KX_CASE == 0
  dump("new:", b);
  _fpokebyte(b, 0, 0x1FE);
  _fpokeshort(b, 1, 0x12345);
  _fpokeint(b, 3, 0x11223344);
  dump("poked:", b);
  log_i("byte ", _fpeekbyte(b, 0));
  log_i("short ", _fpeekshort(b, 1));
  log_i("int ", _fpeekint(b, 3));
  _fpokeshort(b, 6, -2);
  log_i("short unsigned ", _fpeekshort(b, 6));
  _fpokefloat(b, 4, 256.0f);
  dump("float:", b);
  log_i("float*2 ", (int32_t)(_fpeekfloat(b, 4) * 2.0f));
  log_i("int at the last offset ", _fpeekint(b, 4));
  _fresizebank(b, 3);
  _fresizebank(b, 6);
  dump("resized:", b);
  for (int32_t i = 0; i < 6; ++i) _fpokebyte(b, i, i + 1);
  _fcopybank(b, 0, b, 2, 4);
  dump("copied forwards:", b);
  for (int32_t i = 0; i < 6; ++i) _fpokebyte(b, i, i + 1);
  _fcopybank(b, 2, b, 0, 4);
  dump("copied backwards:", b);
  int32_t empty = _fcreatebank(0);
  log_i("empty ", _fbanksize(empty));
  _ffreebank(empty);
  _ffreebank(empty); /* a second free does nothing */

  int32_t out = _fwritefile(KX_STR("bank.bin"));
  log_i("written ", _fwritebytes(b, out, 1, 5));
  _fclosefile(out);
  log_i("file size ", _ffilesize(KX_STR("bank.bin")));
  int32_t in = _freadfile(KX_STR("bank.bin"));
  int32_t c = _fcreatebank(10);
  log_i("read ", _freadbytes(c, in, 2, 3));
  log_i("eof ", _feof(in));
  log_i("read at the end ", _freadbytes(c, in, 6, 4));
  log_i("eof ", _feof(in));
  log_i("read past the end ", _freadbytes(c, in, 0, 1));
  log_i("written to a read file ", _fwritebytes(c, in, 0, 2));
  _fclosefile(in);
  dump("read back:", c);
#elif KX_CASE == 1
  log_i("last byte ", _fpeekbyte(b, 7));
  _fpeekbyte(b, 8);
#elif KX_CASE == 2
  _fpokeint(b, 4, 1);
  _fdebuglog(KX_STR("poked at 4"));
  _fpokeint(b, 5, 1);
#elif KX_CASE == 3
  _fpokeshort(b, -1, 1);
#elif KX_CASE == 4
  _fcopybank(b, 0, b, 4, 4);
  _fdebuglog(KX_STR("copied 4"));
  _fcopybank(b, 0, b, 5, 4);
#elif KX_CASE == 5
  int32_t f = _fwritefile(KX_STR("x.bin"));
  log_i("written ", _fwritebytes(b, f, 0, 8));
  _fwritebytes(b, f, 1, 8);
#elif KX_CASE == 6
  _ffreebank(b);
  _fdebuglog(KX_STR("freed"));
  _fpeekbyte(b, 0);
#elif KX_CASE == 7
  _fresizebank(b, -1);
#elif KX_CASE == 8
  (void)b;
  _fcreatebank(-1);
#endif
}
