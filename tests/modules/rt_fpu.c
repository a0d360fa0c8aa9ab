/* Reports the floating-point control settings it runs with. */
#include <kx.h>

/* Reads the x87 control word and the SSE control register MXCSR, then logs their fields as decimal
   numbers, one line for each. */
static struct kxstr* num(int32_t n) {
  return __kxStrFromInt(n);
}

/* Each field is shifted down and masked: a control word of 0x037F gives precision 3, rounding 0
   and masks 63. */
KX_MAIN {
  uint16_t cw;
  uint32_t mxcsr;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  struct kxstr* s = KX_STR("x87 precision ");
  s = __kxStrConcat(s, num((cw >> 8) & 3));
  s = __kxStrConcat(s, KX_STR(" rounding "));
  s = __kxStrConcat(s, num((cw >> 10) & 3));
  s = __kxStrConcat(s, KX_STR(" masks "));
  _fdebuglog(__kxStrConcat(s, num(cw & 63)));
  s = __kxStrConcat(KX_STR("sse rounding "), num((mxcsr >> 13) & 3));
  s = __kxStrConcat(s, KX_STR(" masks "));
  s = __kxStrConcat(s, num((mxcsr >> 7) & 63));
  s = __kxStrConcat(s, KX_STR(" flush "));
  s = __kxStrConcat(s, num((mxcsr >> 15) & 1));
  s = __kxStrConcat(s, KX_STR(" daz "));
  _fdebuglog(__kxStrConcat(s, num((mxcsr >> 6) & 1)));
}
