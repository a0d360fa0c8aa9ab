/* kx.h: everything a module written in C needs.
 *
 * A module is compiled with kxcc into a module image and run with kxrun or embedded into a
 * stand-alone executable. Its entry point is __MAIN (declare it with KX_MAIN). Every runtime
 * command is called under its link name: the command's name in lower case after "_f"
 * (KeyDown -> _fkeydown); the internal symbols of the language support begin with "__kx".
 * Parameters and results are 32 bits wide: int32_t for integers and handles, float for
 * floats, struct kxstr * for strings.
 *
 * Strings: a string argument belongs to the command from the call on, and a string result
 * belongs to the caller, who passes it on or releases it with __kxStrRelease.
 */
#ifndef KX_H
#define KX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A runtime string; modules never look inside. */
struct kxstr;

/* An object record: the fields pointer, the list links, the type, the reference count, then
 * one 32-bit word per field. */
struct kxobj {
  uint32_t *fields; /* &words[0] while the object exists, 0 once deleted */
  struct kxobj *next;
  struct kxobj *prev;
  struct kxtype *type;
  int32_t refs;
  uint32_t words[];
};

/* Field type codes of a type descriptor. */
enum { KX_FIELD_INT = 1, KX_FIELD_FLOAT = 2, KX_FIELD_STR = 3, KX_FIELD_OBJ = 4 };

/* A type descriptor: the used-list head, the free-list head, the field count and codes. */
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

struct kxarray;
struct kxdata;

/* Declares the module's entry point. */
#define KX_MAIN void __MAIN(void)

/* A new runtime string from a C text. */
#define KX_STR(text) __kxStrConst(text)

#ifdef __cplusplus
}
#endif

#include "kx_commands.h"

#endif
