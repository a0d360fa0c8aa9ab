/* Gorvelle written in C with the SDK: its globals and object types, and its three areas (start-up
 * and main loop, the player and objects, the rules), compiled together as one module image. The
 * game ships compiled from gorvelle.kx; this module is the yardstick the tests compare it with. */
#include "gorvelle.h"

/* Game state; every global starts at 0 until the start-up sequence sets it. */
int32_t player_x, player_y, player_vel, player_f, animcounter;
int32_t score, level, complete, lives, gravestone, deathcounter;
int32_t protect, bootson, bootcounter, screencounter, chance;

int32_t img_player, img_coatstand, img_brolly, img_bonus, img_uea, img_coat, img_boot, img_grave;
int32_t img_leftwall, img_topwall, img_bottomwall, img_rightwall, img_floor, img_gameover;
int32_t img_startscreen, img_title;

int32_t snd_bump, snd_coatnoise, snd_scream, snd_mmmmm, snd_burp, snd_heehee, snd_brollynoise;

KX_TYPE(type_coatstands, KX_INT, KX_INT, KX_INT, KX_INT, KX_INT, KX_INT, KX_INT);
KX_TYPE(type_homer, KX_INT, KX_INT, KX_INT, KX_INT, KX_INT, KX_INT);
KX_TYPE(type_brollys, KX_INT, KX_INT, KX_INT);
KX_TYPE(type_coat, KX_INT, KX_INT);
KX_TYPE(type_boot, KX_INT, KX_INT);
KX_TYPE(type_bonus, KX_INT, KX_INT, KX_INT);

/* The program's data statements: it has none, so the list is just its end. */
const struct kxdata __DATA[] = {KX_DATA_END};

#include "main_loop.c"
#include "objects.c"
#include "rules.c"
