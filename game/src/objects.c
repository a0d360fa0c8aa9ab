/* Gorvelle's figures: the player (arrow keys, animation, the grave), the coat stands that
 * bounce about the room, the chaser that homes in (and flees while the boots are on), and the
 * pick-ups: umbrellas, the coat, boots and bonus items. Part of gorvelle.c.
 * Object variables are locals holding a reference each; they let go of it on return. */

/* ---- The player ---- */

/* One tick of the player: move 4 pixels per held arrow key (opposite keys cancel), turn the
 * animation every 5 ticks, and stay inside the room. */
void moveplayer(void) {
  if (_fkeydown(KEY_LEFT)) player_x = player_x - player_vel;
  if (_fkeydown(KEY_RIGHT)) player_x = player_x + player_vel;
  if (_fkeydown(KEY_DOWN)) player_y = player_y + player_vel;
  if (_fkeydown(KEY_UP)) player_y = player_y - player_vel;
  if (animcounter == 5) player_f = player_f + 1;
  animcounter = animcounter + 1;
  if (player_x < 18) player_x = 18;
  if (player_x > 552) player_x = 552;
  if (player_y < 33) player_y = 33;
  if (player_y > 392) player_y = 392;
  if (player_f > 1) player_f = 0;
  if (animcounter > 5) animcounter = 1;
}

/* The figure, or its grave once it has been killed. */
void drawplayer(void) {
  if (lives == 1) _fdrawimage(img_grave, player_x, player_y, 0);
  if (lives == 0) _fdrawimage(img_player, player_x, player_y, player_f);
}

/* ---- Coat stands ---- */

/* A coat stand somewhere right of the middle, heading a random way at a random speed. */
void createcoatstands(void) {
  struct kxobj* c = 0;
  KX_SET(c, __kxObjNew(&type_coatstands));
  COATSTAND(c)->x = to_int(rnd(256, 600));
  COATSTAND(c)->y = to_int(rnd(34, 400));
  COATSTAND(c)->xdir = to_int(rnd(1, 0));
  COATSTAND(c)->ydir = to_int(rnd(1, 0));
  COATSTAND(c)->xspeed = to_int(rnd(1, 3));
  COATSTAND(c)->yspeed = to_int(rnd(3, 5));
  COATSTAND(c)->spare = 0;
  __kxObjRelease(c);
}

/* Each frame every coat stand steps by its speed plus a jitter of -2..2, turns round (with a
 * bump) when past an edge of the room, and is drawn: normal, edible while the boots are on,
 * and about to turn back when the boots are running out. */
void movecoatstands(void) {
  struct kxobj* c = 0;
  KX_FOR_EACH(c, type_coatstands) {
    if (COATSTAND(c)->xdir == 0)
      COATSTAND(c)->x = to_int(COATSTAND(c)->x + (rnd(-2, 2) + COATSTAND(c)->xspeed));
    if (COATSTAND(c)->xdir == 1)
      COATSTAND(c)->x = to_int(COATSTAND(c)->x - (rnd(-2, 2) + COATSTAND(c)->xspeed));
    if (COATSTAND(c)->ydir == 0)
      COATSTAND(c)->y = to_int(COATSTAND(c)->y + (rnd(-2, 2) + COATSTAND(c)->yspeed));
    if (COATSTAND(c)->ydir == 1)
      COATSTAND(c)->y = to_int(COATSTAND(c)->y - (rnd(-2, 2) + COATSTAND(c)->yspeed));

    if (COATSTAND(c)->x > 575) {
      COATSTAND(c)->xdir = 1;
      _fplaysound(snd_bump);
    }
    if (COATSTAND(c)->x < 33) {
      COATSTAND(c)->xdir = 0;
      _fplaysound(snd_bump);
    }
    if (COATSTAND(c)->y > 394) {
      COATSTAND(c)->ydir = 1;
      _fplaysound(snd_bump);
    }
    if (COATSTAND(c)->y < 33) {
      COATSTAND(c)->ydir = 0;
      _fplaysound(snd_bump);
    }

    if (bootson == 0) _fdrawimage(img_coatstand, COATSTAND(c)->x, COATSTAND(c)->y, 0);
    if (bootson == 1) _fdrawimage(img_coatstand, COATSTAND(c)->x, COATSTAND(c)->y, 1);
    if (bootson == 1 && bootcounter > 160)
      _fdrawimage(img_coatstand, COATSTAND(c)->x, COATSTAND(c)->y, 2);
  }
  __kxObjRelease(c);
}

/* ---- The chaser ---- */

/* A chaser near the right wall, one pixel a frame on each axis. */
void createuea(void) {
  struct kxobj* h = 0;
  KX_SET(h, __kxObjNew(&type_homer));
  HOMER(h)->x = to_int(rnd(550, 600));
  HOMER(h)->y = to_int(rnd(34, 400));
  HOMER(h)->xspeed = 1;
  HOMER(h)->yspeed = 1;
  __kxObjRelease(h);
}

/* Each frame every chaser steps towards the player, or away while the boots are on, stays
 * inside the room and is drawn; its speed for the next frame is 1, or 3 while fleeing. */
void moveuea(void) {
  struct kxobj* h = 0;
  KX_FOR_EACH(h, type_homer) {
    if (HOMER(h)->x < player_x) {
      if (bootson == 0) HOMER(h)->x = HOMER(h)->x + HOMER(h)->xspeed;
      if (bootson == 1) HOMER(h)->x = HOMER(h)->x - HOMER(h)->xspeed;
    }
    if (HOMER(h)->x > player_x) {
      if (bootson == 0) HOMER(h)->x = HOMER(h)->x - HOMER(h)->xspeed;
      if (bootson == 1) HOMER(h)->x = HOMER(h)->x + HOMER(h)->xspeed;
    }
    if (HOMER(h)->y < player_y) {
      if (bootson == 0) HOMER(h)->y = HOMER(h)->y + HOMER(h)->yspeed;
      if (bootson == 1) HOMER(h)->y = HOMER(h)->y - HOMER(h)->yspeed;
    }
    if (HOMER(h)->y > player_y) {
      if (bootson == 0) HOMER(h)->y = HOMER(h)->y - HOMER(h)->yspeed;
      if (bootson == 1) HOMER(h)->y = HOMER(h)->y + HOMER(h)->yspeed;
    }
    if (HOMER(h)->x > 564) HOMER(h)->x = 564;
    if (HOMER(h)->x < 33) HOMER(h)->x = 33;
    if (HOMER(h)->y > 397) HOMER(h)->y = 397;
    if (HOMER(h)->y < 33) HOMER(h)->y = 33;
    if (bootson == 0) {
      _fdrawimage(img_uea, HOMER(h)->x, HOMER(h)->y, 0);
      HOMER(h)->xspeed = 1;
      HOMER(h)->yspeed = 1;
    }
    if (bootson == 1) {
      _fdrawimage(img_uea, HOMER(h)->x, HOMER(h)->y, 1);
      HOMER(h)->xspeed = 3;
      HOMER(h)->yspeed = 3;
    }
  }
  __kxObjRelease(h);
}

/* ---- Pick-ups and the coat ---- */

/* An umbrella somewhere in the middle of the room, open or closed. */
void createbrollys(void) {
  struct kxobj* b = 0;
  KX_SET(b, __kxObjNew(&type_brollys));
  BROLLY(b)->x = to_int(rnd(200, 394));
  BROLLY(b)->y = to_int(rnd(86, 396));
  BROLLY(b)->frame = to_int(rnd(1, 0));
  __kxObjRelease(b);
}

/* The coat hangs by the right wall at a random height. */
void createcoat(void) {
  struct kxobj* c = 0;
  KX_SET(c, __kxObjNew(&type_coat));
  COAT(c)->x = 560;
  COAT(c)->y = to_int(rnd(34, 406));
  __kxObjRelease(c);
}

/* A pair of boots in the left two thirds of the room. */
void createboots(void) {
  struct kxobj* b = 0;
  KX_SET(b, __kxObjNew(&type_boot));
  BOOT(b)->x = to_int(rnd(64, 394));
  BOOT(b)->y = to_int(rnd(86, 396));
  __kxObjRelease(b);
}

/* A bonus item of a random kind (worth 100 to 400). */
void createbonus(void) {
  struct kxobj* b = 0;
  KX_SET(b, __kxObjNew(&type_bonus));
  BONUS(b)->x = to_int(rnd(200, 500));
  BONUS(b)->y = to_int(rnd(86, 396));
  BONUS(b)->kind = to_int(rnd(3, 0));
  __kxObjRelease(b);
}
