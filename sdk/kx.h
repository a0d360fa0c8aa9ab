/* kx.h: everything a module written in C needs.
 *
 * A module is compiled with kxcc into a module image and run with kxrun or embedded into a
 * stand-alone executable. Its entry point is __MAIN (declare it with KX_MAIN). Every runtime
 * command is called under its link name: the command's name in lower case after "_f"
 * (KeyDown -> _fkeydown); the internal symbols of the language support begin with "__kx".
 * Parameters and results are 32 bits wide: int32_t for integers and handles, float for
 * floats, struct kxstr * for strings. kxcc FILE.c... -o MODULE.kxm compiles one module from one
 * or more C files; a call of anything that is neither a runtime command nor defined by the
 * module's own files fails there, with kxmod naming the symbol and the file.
 *
 * No C library: a module runs inside the runtime and links against nothing else, so printf,
 * malloc, strlen, memcpy, sin and the rest are not there. Use instead:
 *   - text: KX_STR("...") for a string constant, __kxStrConcat, __kxStrFromInt,
 *     __kxStrFromFloat, __kxStrToInt, __kxStrCompare, and the string commands (_flen, _fleft,
 *     _fmid, _finstr, _fupper, _fchr, _fasc...); _fdebuglog or _fprint to show it;
 *   - memory: objects of a type (KX_TYPE, __kxObjNew) and arrays (KX_ARRAY, KX_DIM1, KX_DIM2),
 *     which the runtime allocates, checks and frees; static C arrays for fixed tables;
 *   - numbers: the math commands (_fsin, _fsqr, _frnd...) and __kxAbs, __kxMod, __kxFMod,
 *     __kxFPow;
 *   - files, time, input, sound and graphics: the runtime's commands (kxrun --symbols lists
 *     every one with its link name).
 * The compiler itself may call memcpy or memset for a large struct copy or an initialised local
 * array: keep those static, or copy field by field.
 *
 * Strings: a string argument belongs to the command from the call on, and a string result
 * belongs to the caller, who passes it on or releases it with __kxStrRelease.
 *
 * Objects: the objects of a type are kept on the type's list until deleted. A variable that
 * keeps an object holds a reference to it: set it with KX_SET, which counts the references, and
 * clear it with KX_SET(var, 0). A deleted object stays in memory while referenced, its fields
 * gone; __kxObjFirst, __kxObjNext, __kxObjLast, __kxObjPrev and KX_FOR_EACH skip it.
 */
#ifndef KX_H
#define KX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A runtime string; modules never look inside. */
struct kxstr;

/* One 32-bit word of an object's fields or of an array's elements. */
union kxword {
  int32_t i;
  float f;
  struct kxstr *s; /* 0 = empty string */
  struct kxobj *o; /* 0 = Null */
};

/* An object record: the fields pointer, the list links, the type, the reference count, then
 * one word per field. A null object pointer is Null; a record whose fields pointer is 0 has
 * been deleted but is still referenced. */
struct kxobj {
  union kxword *fields; /* &words[0] while the object exists, 0 once deleted */
  struct kxobj *next;
  struct kxobj *prev;
  struct kxtype *type;
  int32_t refs;
  union kxword words[];
};

/* Type codes of fields and array elements. */
enum { KX_INT = 1, KX_FLOAT = 2, KX_STRING = 3, KX_OBJECT = 4 };

/* A type descriptor: the used-list head, the free-list head (both laid out as object headers
 * with type 0), the field count and one type code per field. Declare one with KX_TYPE. */
struct kxtype {
  uint32_t used_fields;
  struct kxobj *used_next;
  struct kxobj *used_prev;
  struct kxtype *used_type;
  int32_t used_refs;
  uint32_t free_fields;
  struct kxobj *free_next;
  struct kxobj *free_prev;
  struct kxtype *free_type;
  int32_t free_refs;
  int32_t nfields;
  int32_t codes[];
};

/* KX_TYPE(name, codes...) defines an empty type descriptor, for example
 *   KX_TYPE(Enemy, KX_INT, KX_INT, KX_FLOAT, KX_STRING);
 * Its objects are made with __kxObjNew(&Enemy). */
#define KX_TYPE(name, ...)                                                                      \
  struct kxtype name = {0,                                                                      \
                        (struct kxobj *)&name,                                                  \
                        (struct kxobj *)&name,                                                  \
                        0,                                                                      \
                        -1,                                                                     \
                        0,                                                                      \
                        (struct kxobj *)&name.free_fields,                                      \
                        (struct kxobj *)&name.free_fields,                                      \
                        0,                                                                      \
                        -1,                                                                     \
                        (int32_t)(sizeof((int32_t[]){__VA_ARGS__}) / sizeof(int32_t)),          \
                        {__VA_ARGS__}}

/* The fields of an object, checked: a Null or deleted object raises "Object does not exist".
 * Use a struct of the fields in declaration order for named access:
 *   struct enemy { int32_t x, y; float speed; struct kxstr *name; };
 *   KX_FIELDS(struct enemy, e)->x += 1;
 * or index the words: kx_fields(e)[2].f. */
static inline union kxword *kx_fields(struct kxobj *obj);
#define KX_FIELDS(fieldstruct, obj) ((fieldstruct *)kx_fields(obj))

/* For Each: runs the body once for every live object of the type, in list order, with `var`
 * (a struct kxobj * variable that holds a reference, like any object variable) set to it. The
 * body may delete the current object. After the loop var is Null. */
#define KX_FOR_EACH(var, type) \
  for (int32_t kx_more_ = __kxObjEachFirst(&(var), &(type)); kx_more_; \
       kx_more_ = __kxObjEachNext(&(var)))

/* Sets an object variable (the reference counts follow): KX_SET(var, __kxObjNew(&Enemy)) makes
 * var hold a new object; KX_SET(var, 0) lets it go. */
#define KX_SET(var, obj) __kxObjStore(&(var), (obj))

/* An array record: the element store (0 until dimensioned), the element type code, the number
 * of dimensions and one size word per dimension. Declare one with KX_ARRAY and dimension it with
 * KX_DIM1 or KX_DIM2; dimensioning again frees the previous elements. */
struct kxarray {
  union kxword *data;
  int32_t type;
  int32_t dims;
  int32_t sizes[];
};

#define KX_ARRAY(name, code, ndims) struct kxarray name = {0, (code), (ndims), {[(ndims)-1] = 0}}

/* Dimensions with upper bounds (indices run from 0 to the bound). */
#define KX_DIM1(array, bound) ((array).sizes[0] = (bound), __kxDimArray(&(array)))
#define KX_DIM2(array, bound1, bound2) \
  ((array).sizes[0] = (bound1), (array).sizes[1] = (bound2), __kxDimArray(&(array)))

/* Elements, checked: an index outside the bounds raises "Array index out of bounds". */
static inline union kxword *kx_elem1(struct kxarray *array, int32_t i);
static inline union kxword *kx_elem2(struct kxarray *array, int32_t i, int32_t j);

/* A data statement list: typed entries ended by KX_DATA_END, read in order after
 * __kxRestore(list) with __kxReadInt, __kxReadFloat and __kxReadStr. */
struct kxdata {
  int32_t type; /* 0 end, 1 integer, 2 float, 5 text */
  union {
    int32_t i;
    float f;
    const char *s;
  } value;
};

#define KX_DATA_INT(n) {1, {.i = (n)}}
#define KX_DATA_FLOAT(x) {2, {.f = (x)}}
#define KX_DATA_TEXT(text) {5, {.s = (text)}}
#define KX_DATA_END {0, {.i = 0}}

/* Declares the module's entry point. */
#define KX_MAIN void __MAIN(void)

/* A new runtime string from a C text. */
#define KX_STR(text) __kxStrConst(text)

#ifdef __cplusplus
}
#endif

#include "kx_commands.h"

static inline union kxword *kx_fields(struct kxobj *obj) {
  if (!obj || !obj->fields) __kxNullObjEx();
  return obj->fields;
}

static inline union kxword *kx_elem1(struct kxarray *array, int32_t i) {
  if (!array->data || (uint32_t)i >= (uint32_t)array->sizes[0]) __kxArrayBoundsEx();
  return &array->data[i];
}

static inline union kxword *kx_elem2(struct kxarray *array, int32_t i, int32_t j) {
  int32_t extent1 = array->sizes[0];
  if (!array->data || (uint32_t)i >= (uint32_t)extent1 || (uint32_t)j >= (uint32_t)(array->sizes[1] / extent1))
    __kxArrayBoundsEx();
  return &array->data[i + j * extent1];
}

#endif
