/* Maths and string commands called from a module: each result goes to the debug log. Floats
 * are logged as their bit patterns in hexadecimal so that they are compared exactly. */
#include <kx.h>

static void log_s(struct kxstr* s) {
  _fdebuglog(s);
}
static void log_i(int32_t n) {
  _fdebuglog(__kxStrFromInt(n));
}
static void log_f(float f) {
  union {
    float f;
    int32_t i;
  } u;
  u.f = f;
  _fdebuglog(_fhex(u.i));
}
static struct kxstr* bracket(struct kxstr* s) {
  return __kxStrConcat(__kxStrConcat(KX_STR("["), s), KX_STR("]"));
}

KX_MAIN {
  log_f(_frnd(0.0f, 1.0f));
  log_f(_frnd(0.0f, 1.0f));
  log_f(_frnd(0.0f, 1.0f));
  _fseedrnd(4660);
  log_f(_frnd(0.0f, 1.0f));
  log_f(_fcos(90.0f));
  log_f(_fsqr(16.0f));
  log_f(_fatan2(0.0f, -1.0f));
  log_f(_fceil(-0.5f));
  log_s(_fleft(KX_STR("abc"), 2));
  log_s(_fright(KX_STR("abc"), 9));
  log_s(_fmid(KX_STR("abcdef"), 3, -1));
  log_s(_fmid(KX_STR("abcdef"), 3, 2));
  log_i(_finstr(KX_STR("abcabc"), KX_STR("bc"), 3));
  log_s(_freplace(KX_STR("aab"), KX_STR("ab"), KX_STR("b")));
  log_s(_fupper(KX_STR("MixEd 1")));
  log_s(_flower(KX_STR("MixEd 1")));
  log_s(bracket(_ftrim(KX_STR("\t x \n"))));
  log_s(bracket(_flset(KX_STR("abc"), 5)));
  log_s(bracket(_frset(KX_STR("abc"), 5)));
  log_s(_fchr(321));
  log_i(_fasc(KX_STR("")));
  log_i(_flen(KX_STR("hello")));
  log_s(_fhex(-1));
  log_s(_fbin(5));
  log_s(_fstring(KX_STR("ab"), 3));
  log_i(_flen(_fcurrentdate()));
  log_i(_flen(_fcurrenttime()));
}
