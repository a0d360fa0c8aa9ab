/* A hostile program, one misdeed per build (-DCASE_name): each must end in a reported runtime
 * error or a refusal, never in a signal or a hang. */
#include <kx.h>

KX_ARRAY(huge, KX_INT, 1);
KX_TYPE(Wide, KX_INT, KX_INT);
struct kxstr* kept;
volatile int32_t sink;

/* Raises a runtime error (RuntimeError) on a stack 8 bytes off 16-byte alignment. */
static void __attribute__((noinline, unused)) misalignedCall(struct kxstr* s) {
  __asm__ volatile(
      "mov %%rsp, %%rbx\n\t"
      "and $-16, %%rsp\n\t"
      "sub $8, %%rsp\n\t"
      "call _fruntimeerror\n\t"
      "mov %%rbx, %%rsp"
      : "+D"(s)
      :
      : "rbx", "rax", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3",
        "xmm4", "xmm5", "xmm6", "xmm7", "memory", "cc");
}

/* A frame larger than the program stack and its guard together: written at its far end. */
static void __attribute__((noinline, unused)) bigFrame(void) {
  volatile char frame[10 << 20];
  frame[0] = 1;
  sink = frame[0];
}

KX_MAIN {
#if defined(CASE_dim)
  KX_DIM1(huge, 299999999); /* 300,000,000 elements: 1.2 GB */
#elif defined(CASE_type)
  Wide.nfields = 0x10000000; /* a descriptor claiming 268 million fields */
  __kxObjNew(&Wide);
#elif defined(CASE_strings)
  for (;;) KX_STR("never released"); /* until the low window is full */
#elif defined(CASE_repeat)
  __kxStrRelease(_fstring(KX_STR("abcdefgh"), 2147483647));
#elif defined(CASE_double)
  /* Two strings of 1 GiB: their concatenation would be 2^31 bytes, one too many. */
  struct kxstr* s = _fstring(KX_STR("x"), 1 << 30);
  s = __kxStrConcat(s, _fstring(KX_STR("y"), 1 << 30));
  _fdebuglog(__kxStrFromInt(_flen(s)));
#elif defined(CASE_frames)
  /* 16 KiB frames, 64 GB together: refused with 0 as any image too large to make. */
  if (_fcreateimage(64, 64, 1000000) == 0) _fruntimeerror(KX_STR("CreateImage refused"));
#elif defined(CASE_release)
  struct kxstr* s = KX_STR("twice");
  __kxStrRelease(s);
  __kxStrRelease(s);
#elif defined(CASE_useafter)
  struct kxstr* s = KX_STR("gone");
  __kxStrRelease(s);
  _fdebuglog(s);
#elif defined(CASE_trap)
  __asm__ volatile("int3");
#elif defined(CASE_misaligned)
  misalignedCall(KX_STR("raised on a misaligned stack"));
#elif defined(CASE_bigframe)
  bigFrame();
#elif defined(CASE_stopfault)
  /* Keeps a string and overwrites the low half of its record's second word (a list link): the
   * program ends normally, and the core library's stop meets the broken record. */
  kept = KX_STR("kept");
  ((volatile uint32_t*)kept)[2] = 16;
#elif defined(CASE_busy)
  _fdebuglog(KX_STR("spinning"));
  for (;;) sink++;
#endif
  _fdebuglog(KX_STR("survived"));
}
