/* Objects, arrays and data statements from a module: two types, creation from a data list,
 * reordering, For Each with deletion, the backward walk, DeleteEach, a string array and a
 * two-dimensional array. Every result goes to the debug log; the last read runs out of data. */
#include <kx.h>

KX_TYPE(Enemy, KX_INT, KX_FLOAT, KX_STRING, KX_OBJECT);
KX_TYPE(Item, KX_INT, KX_INT);

struct enemy {
  int32_t id;
  float speed;
  struct kxstr* name;
  struct kxobj* target;
};

struct item {
  int32_t value;
  int32_t weight;
};

static const struct kxdata enemies[] = {
    KX_DATA_INT(3),       KX_DATA_TEXT("alpha"), KX_DATA_FLOAT(1.5f),  KX_DATA_TEXT("beta"),
    KX_DATA_TEXT("2.25"), KX_DATA_TEXT("gamma"), KX_DATA_FLOAT(-0.5f), KX_DATA_INT(42),
    KX_DATA_FLOAT(7.75f), KX_DATA_END,
};

KX_ARRAY(names, KX_STRING, 1);
KX_ARRAY(grid, KX_INT, 2);

#define ENEMY(o) KX_FIELDS(struct enemy, o)

static void say(const char* label, struct kxstr* value) {
  _fdebuglog(__kxStrConcat(KX_STR(label), value));
}

static void sayInt(const char* label, int32_t n) {
  say(label, __kxStrFromInt(n));
}

KX_MAIN {
  struct kxobj *e = 0, *each = 0, *last = 0;
  int32_t i, j, count, sum;
  struct kxstr* joined;

  __kxRestore(enemies);
  count = __kxReadInt();
  KX_DIM1(names, count - 1);
  for (i = 0; i < count; i++) {
    KX_SET(e, __kxObjNew(&Enemy));
    ENEMY(e)->id = i + 1;
    __kxStrStore(&ENEMY(e)->name, __kxReadStr());
    ENEMY(e)->speed = __kxReadFloat();
    __kxStrStore(&kx_elem1(&names, i)->s, __kxStrLoad(&ENEMY(e)->name));
  }

  /* The last one created goes to the front and targets the one after it. */
  __kxObjInsBefore(e, __kxObjFirst(&Enemy));
  __kxObjStore(&ENEMY(e)->target, __kxObjNext(e));
  KX_FOR_EACH(each, Enemy) say("enemy ", __kxObjToStr(each));

  /* Deleting the current object inside For Each; the target field still references it. */
  KX_FOR_EACH(each, Enemy) {
    if (ENEMY(each)->id == 1) __kxObjDelete(each);
  }
  KX_FOR_EACH(each, Enemy) sayInt("left ", ENEMY(each)->id);
  for (last = __kxObjLast(&Enemy); last; last = __kxObjPrev(last))
    sayInt("backward ", ENEMY(last)->id);
  say("front ", __kxObjToStr(__kxObjFirst(&Enemy)));
  sayInt("target is null ", __kxObjCompare(ENEMY(e)->target, 0) == 0);

  /* Objects of the second type, moved with InsAfter, then all deleted. */
  for (i = 0; i < 4; i++) {
    struct kxobj* it = __kxObjNew(&Item);
    KX_FIELDS(struct item, it)->value = 10 * (i + 1);
    KX_FIELDS(struct item, it)->weight = i;
  }
  __kxObjInsAfter(__kxObjFirst(&Item), __kxObjLast(&Item));
  sum = 0;
  KX_FOR_EACH(each, Item) {
    sayInt("item ", KX_FIELDS(struct item, each)->value);
    sum += KX_FIELDS(struct item, each)->value;
  }
  sayInt("item sum ", sum);
  __kxObjDeleteEach(&Item);
  sayInt("items left ", __kxObjFirst(&Item) != 0);

  /* The string array, joined. */
  joined = KX_STR("");
  for (i = 0; i < count; i++) {
    if (i) joined = __kxStrConcat(joined, KX_STR(","));
    joined = __kxStrConcat(joined, __kxStrLoad(&kx_elem1(&names, i)->s));
  }
  say("names ", joined);

  /* A two-dimensional array: bounds 2 and 3 give extents 3 and 4. */
  KX_DIM2(grid, 2, 3);
  sayInt("grid size 0 ", grid.sizes[0]);
  sayInt("grid size 1 ", grid.sizes[1]);
  for (i = 0; i <= 2; i++)
    for (j = 0; j <= 3; j++) kx_elem2(&grid, i, j)->i = 10 * i + j;
  sum = 0;
  for (i = 0; i < grid.sizes[1]; i++) sum += grid.data[i].i;
  sayInt("grid sum ", sum);
  sayInt("grid 2 3 ", kx_elem2(&grid, 2, 3)->i);
  __kxUndimArray(&grid);

  /* Numeric helpers. */
  sayInt("mod ", __kxMod(-7, 3));
  sayInt("abs ", __kxAbs(-12));

  KX_SET(e, 0);
  _fruntimestats();
  sayInt("read ", __kxReadInt());
  say("read ", __kxStrFromFloat(__kxReadFloat()));
  __kxReadInt();
  _fdebuglog(KX_STR("not reached"));
}
