/* Gorvelle's shared declarations: the game's globals, its six object types and its functions,
 * each under the module symbol a compiled program gives it (_v<name> for a global, _t<name> for
 * a type, _f<name> for a function), so tools can find them by the game's own names. */
#ifndef GORVELLE_H
#define GORVELLE_H

#include <kx.h>


/* ---- Game state (every value a 32-bit integer) ---- */

extern int32_t player_x __asm__("_vplayer_x"); /* the player's position */
extern int32_t player_y __asm__("_vplayer_y");
extern int32_t player_vel __asm__("_vplayer_vel");   /* pixels per tick per arrow key: 4 */
extern int32_t player_f __asm__("_vplayer_f");       /* the player's frame, 0 or 1 */
extern int32_t animcounter __asm__("_vanimcounter"); /* runs 1 to 5; the frame turns at 5 */
extern int32_t score __asm__("_vscore");
extern int32_t level __asm__("_vlevel");
extern int32_t complete __asm__("_vcomplete");           /* 1 once the coat was touched */
extern int32_t lives __asm__("_vlives");                 /* 0 alive, 1 dead (grave shown) */
extern int32_t gravestone __asm__("_vgravestone");       /* 1 after a fatal hit: no more hits */
extern int32_t deathcounter __asm__("_vdeathcounter");   /* ticks spent dead */
extern int32_t protect __asm__("_vprotect");             /* 1 while touches do not kill */
extern int32_t bootson __asm__("_vbootson");             /* 1 while the boots power is on */
extern int32_t bootcounter __asm__("_vbootcounter");     /* ticks since the boots were taken */
extern int32_t screencounter __asm__("_vscreencounter"); /* frames of the game-over screen */
extern int32_t chance __asm__("_vchance");               /* the level's draw, 0 to 15 */

/* Image handles, loaded once at start. */
extern int32_t img_player __asm__("_vplayer");
extern int32_t img_coatstand __asm__("_vcoatstand");
extern int32_t img_brolly __asm__("_vbrolly");
extern int32_t img_bonus __asm__("_vbonus");
extern int32_t img_uea __asm__("_vuea");
extern int32_t img_coat __asm__("_vcoat");
extern int32_t img_boot __asm__("_vboot");
extern int32_t img_grave __asm__("_vgrave");
extern int32_t img_leftwall __asm__("_vleftwall");
extern int32_t img_topwall __asm__("_vtopwall");
extern int32_t img_bottomwall __asm__("_vbottomwall");
extern int32_t img_rightwall __asm__("_vrightwall");
extern int32_t img_floor __asm__("_vfloor");
extern int32_t img_gameover __asm__("_vgameover");
extern int32_t img_startscreen __asm__("_vstartscreen");
extern int32_t img_title __asm__("_vtitle");

/* Sound handles, loaded once after the images. */
extern int32_t snd_bump __asm__("_vbump");
extern int32_t snd_coatnoise __asm__("_vcoatnoise");
extern int32_t snd_scream __asm__("_vscream");
extern int32_t snd_mmmmm __asm__("_vmmmmm");
extern int32_t snd_burp __asm__("_vburp");
extern int32_t snd_heehee __asm__("_vheehee");
extern int32_t snd_brollynoise __asm__("_vbrollynoise");

/* ---- The object types, fields in declaration order ---- */

struct coatstands { /* bounce about the room */
  int32_t x, y;
  int32_t xdir, ydir;     /* 0 right / down, 1 left / up */
  int32_t xspeed, yspeed; /* 1..3 and 3..5 */
  int32_t spare;
};
struct homer { /* the chaser */
  int32_t x, y;
  int32_t xdir, ydir; /* unused, stay 0 */
  int32_t xspeed, yspeed;
};
struct brollys { /* an umbrella */
  int32_t x, y;
  int32_t frame;
};
struct coat {
  int32_t x, y;
};
struct boot {
  int32_t x, y;
};
struct bonus {
  int32_t x, y;
  int32_t kind; /* 0..3: frame and value */
};

extern struct kxtype type_coatstands __asm__("_tcoatstands");
extern struct kxtype type_homer __asm__("_thomer");
extern struct kxtype type_brollys __asm__("_tbrollys");
extern struct kxtype type_coat __asm__("_tcoat");
extern struct kxtype type_boot __asm__("_tboot");
extern struct kxtype type_bonus __asm__("_tbonus");

/* Field access, checked as compiled code checks it: a Null or deleted object raises "Object
 * does not exist". */
#define COATSTAND(o) KX_FIELDS(struct coatstands, o)
#define HOMER(o) KX_FIELDS(struct homer, o)
#define BROLLY(o) KX_FIELDS(struct brollys, o)
#define COAT(o) KX_FIELDS(struct coat, o)
#define BOOT(o) KX_FIELDS(struct boot, o)
#define BONUS(o) KX_FIELDS(struct bonus, o)

/* ---- The game's functions ---- */

void startup(void) __asm__("_fstartup");
void drawroom(void) __asm__("_fdrawroom");
void scoreboard(void) __asm__("_fscore");
void moveplayer(void) __asm__("_fmoveplayer");
void drawplayer(void) __asm__("_fdrawplayer");
void createcoatstands(void) __asm__("_fcreatecoatstands");
void createbrollys(void) __asm__("_fcreatebrollys");
void createcoat(void) __asm__("_fcreatecoat");
void createboots(void) __asm__("_fcreateboots");
void createbonus(void) __asm__("_fcreatebonus");
void createuea(void) __asm__("_fcreateuea");
void movecoatstands(void) __asm__("_fmovecoatstands");
void moveuea(void) __asm__("_fmoveuea");
void boot(void) __asm__("_fboot");
void drawbonus(void) __asm__("_fdrawbonus");
void brolly(void) __asm__("_fbrolly");
void coat(void) __asm__("_fcoat");
void boottimer(void) __asm__("_fboottimer");
void death(void) __asm__("_fdeath");
void nextlevel(void) __asm__("_fnextlevel");
void gameover(void) __asm__("_fgameover");
void resetvars(void) __asm__("_fresetvars");
void deletetypes(void) __asm__("_fdeletetypes");

/* ---- Language helpers ---- */

/* A real stored into an integer: rounded to nearest, halves to even (the run's rounding mode;
 * cvtss2si rounds as MXCSR says, where a C cast would truncate). */
static inline int32_t to_int(float x) {
  int32_t n;
  __asm__("cvtss2si %1, %0" : "=r"(n) : "x"(x));
  return n;
}

/* Rnd(from, to): a real between the two. */
static inline float rnd(float from, float to) {
  return _frnd(from, to);
}

/* A text followed by a number in decimal, as a new runtime string. */
static inline struct kxstr* text_num(const char* text, int32_t n) {
  return __kxStrConcat(KX_STR(text), __kxStrFromInt(n));
}

/* Key codes. */
enum {
  KEY_ESCAPE = 1,
  KEY_SPACE = 57,
  KEY_UP = 200,
  KEY_LEFT = 203,
  KEY_RIGHT = 205,
  KEY_DOWN = 208
};

/* The touch test of every object: its image and frame at its place against the player's
 * figure, frame 0, at the player's place. */
static inline int32_t touches_player(int32_t image, int32_t x, int32_t y, int32_t frame) {
  return _fimagescollide(image, x, y, frame, img_player, player_x, player_y, 0);
}

#endif
