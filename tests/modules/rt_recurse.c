/* Runaway recursion with large frames. */
#include <kx.h>

volatile int32_t sink;
volatile int32_t limit = -1; /* never reached: the stack runs out first */

static int32_t __attribute__((noinline)) dive(int32_t n) {
  volatile char frame[4096];
  if (n == limit) return 0;
  frame[0] = (char)n;
  frame[4095] = (char)n;
  return dive(n + 1) + frame[0] + frame[4095];
}

KX_MAIN {
  sink = dive(0);
}
