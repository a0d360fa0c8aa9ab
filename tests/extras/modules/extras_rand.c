/* Rand from a module: after SeedRnd, the first draws of Rand(1, 1000000) with and without a
 * Rnd between them (the two share one generator), then the lowest and highest values and the
 * number of distinct values of 600 draws of Rand(6), Rand(3, -2) and Rand(-2, 3). */
#include <kx.h>

static struct kxstr* num(struct kxstr* s, const char* label, int32_t n) {
  return __kxStrConcat(__kxStrConcat(s, KX_STR(label)), __kxStrFromInt(n));
}

static void spread(const char* label, int32_t from, int32_t to, int32_t one) {
  int32_t seen[16] = {0};
  int32_t lo = 1000, hi = -1000, distinct = 0;
  for (int32_t i = 0; i < 600; ++i) {
    int32_t v = one ? _frand(from, 1) : _frand(from, to);
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    if (v >= -8 && v < 8 && !seen[v + 8]) seen[v + 8] = 1, ++distinct;
  }
  struct kxstr* s = num(KX_STR(label), " min ", lo);
  s = num(s, " max ", hi);
  _fdebuglog(num(s, " distinct ", distinct));
}

KX_MAIN {
  _fseedrnd(7);
  int32_t a = _frand(1, 1000000);
  int32_t b = _frand(1, 1000000);
  _fdebuglog(num(num(KX_STR("seed 7:"), " ", a), " ", b));
  _fseedrnd(7);
  a = _frand(1, 1000000);
  _frnd(0.0f, 1.0f);
  b = _frand(1, 1000000);
  _fdebuglog(num(num(KX_STR("seed 7 with Rnd:"), " ", a), " ", b));
  _fseedrnd(8);
  a = _frand(1, 1000000);
  _fdebuglog(num(KX_STR("seed 8:"), " ", a));
  spread("Rand(6)", 6, 1, 1);
  spread("Rand(3, -2)", 3, -2, 0);
  spread("Rand(-2, 3)", -2, 3, 0);
}
