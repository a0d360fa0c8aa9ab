/* frame.kx written by hand in C against the SDK, the way the game's module is written: the
 * same movers, grid, player path and score text, for comparing the compiled program's speed. */
#include <kx.h>

/* Must equal kFrames in compiler_bench.cpp, which turns passes into frames per second with it. */
#define FRAMES 40000

struct mover {
  float x, y, dx, dy;
  int32_t hits;
};
/* The kinds follow the field order of struct mover, so change both together. */
KX_TYPE(type_mover, KX_FLOAT, KX_FLOAT, KX_FLOAT, KX_FLOAT, KX_INT);
KX_ARRAY(grid, KX_INT, 2);
const struct kxdata __DATA[] = {KX_DATA_END};

/* The program's globals, as module globals. */
int32_t score __asm__("_vscore");
float px __asm__("_vpx"), py __asm__("_vpy");

#define MOVER(o) KX_FIELDS(struct mover, o)

/* Rounds by the processor's current mode, by default to nearest with ties to even (2.5 gives 2,
   3.5 gives 4), where a C cast would truncate. */
static inline int32_t to_int(float x) {
  int32_t n;
  __asm__("cvtss2si %1, %0" : "=r"(n) : "x"(x));
  return n;
}

/* Takes four numbers from the seeded sequence; their order decides every later position, and so
   the logged result. */
static void place(struct kxobj* m) {
  MOVER(m)->x = _frnd(0, 639);
  MOVER(m)->y = _frnd(0, 479);
  MOVER(m)->dx = _frnd(-3, 3);
  MOVER(m)->dy = _frnd(-3, 3);
}

KX_MAIN {
  struct kxobj* m = 0;
  struct kxstr* text = 0;
  int32_t total = 0;

  __kxRestore(__DATA);
  px = 320;
  py = 240;
  KX_DIM2(grid, 31, 23);
  _fseedrnd(1);
  for (int32_t i = 1; i <= 200; i++) {
    KX_SET(m, __kxObjNew(&type_mover));
    place(m);
  }
  for (int32_t frame = 1; frame <= FRAMES; frame++) {
    for (int32_t gx = 0; gx <= 31; gx++)
      for (int32_t gy = 0; gy <= 23; gy++) kx_elem2(&grid, gx, gy)->i = 0;
    KX_FOR_EACH(m, type_mover) {
      MOVER(m)->x = MOVER(m)->x + MOVER(m)->dx;
      MOVER(m)->y = MOVER(m)->y + MOVER(m)->dy;
      /* Reverses and takes two steps back: from 638 with dx 3, x reaches 641, dx becomes -3 and x
         ends at 635. */
      if (MOVER(m)->x < 0 || MOVER(m)->x > 639) {
        MOVER(m)->dx = -MOVER(m)->dx;
        MOVER(m)->x = MOVER(m)->x + MOVER(m)->dx * 2;
      }
      if (MOVER(m)->y < 0 || MOVER(m)->y > 479) {
        MOVER(m)->dy = -MOVER(m)->dy;
        MOVER(m)->y = MOVER(m)->y + MOVER(m)->dy * 2;
      }
      float ddx = MOVER(m)->x - px, ddy = MOVER(m)->y - py;
      /* Compares squares to avoid a root: a hit is a distance under 20. */
      if (ddx * ddx + ddy * ddy < 400) {
        MOVER(m)->hits = MOVER(m)->hits + 1;
        score = score + 10;
      }
      /* Rounding can pass the last cell: 639 / 20 is 31.95, which gives 32, so the test below
         drops it. */
      int32_t gx = to_int(MOVER(m)->x / 20), gy = to_int(MOVER(m)->y / 20);
      if (gx >= 0 && gx <= 31 && gy >= 0 && gy <= 23)
        kx_elem2(&grid, gx, gy)->i = kx_elem2(&grid, gx, gy)->i + 1;
      /* Stays last in the body, since the steps above use m's fields. */
      if (MOVER(m)->hits > 3) __kxObjDelete(m);
    }
    int32_t n = 0;
    /* Counts the survivors, so that the loop below refills to 200. */
    KX_FOR_EACH(m, type_mover) n = n + 1;
    while (n < 200) {
      KX_SET(m, __kxObjNew(&type_mover));
      place(m);
      n = n + 1;
    }
    int32_t busiest = 0;
    for (int32_t gx = 0; gx <= 31; gx++)
      for (int32_t gy = 0; gy <= 23; gy++)
        if (kx_elem2(&grid, gx, gy)->i > busiest) busiest = kx_elem2(&grid, gx, gy)->i;
    px = px + _fsin(frame) * 4;
    py = py + _fcos(frame) * 4;
    __kxStrStore(
        &text, __kxStrConcat(__kxStrConcat(__kxStrConcat(KX_STR("Score: "), __kxStrFromInt(score)),
                                           KX_STR(" busiest ")),
                             __kxStrFromInt(busiest)));
    /* Feeds each frame's text into the logged total, which the benchmark compares between both
       programs. */
    total = total + _flen(__kxStrLoad(&text));
  }
  _fdebuglog(__kxStrConcat(
      __kxStrConcat(__kxStrConcat(KX_STR("score "), __kxStrFromInt(score)), KX_STR(" total ")),
      __kxStrFromInt(total)));
}
